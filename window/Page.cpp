/*
 * Names and sizes each page; by default it ignores records and takes no focus.
 */
#include "Page.h"

TPage::TPage(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    resize(PageArea);
}

void TPage::ShowRecord(const TTraffic*) {}

std::vector<QWidget*> TPage::FocusOrder() const
{
    return {};
}
