/*
 * Hosts one TrafficGraph that fills the page. ShowRecord hands it the record's Samples under a
 * caption, or gives it the hint when there is no record. resizeEvent keeps the graph covering the
 * whole page.
 */
#include "GraphPage.h"

#include "Components.h"
#include "DisplayText.h"
#include "TrafficUnit.h"

TGraphPage::TGraphPage(QWidget* parent) : TPage(parent, "tsGraph")
{
    TrafficGraph = named(new brisvale::window::TrafficGraph(this), "TrafficGraph");
    // rect() is the page's size at construction; resizeEvent keeps the graph in step with later
    // sizes.
    TrafficGraph->setGeometry(rect());
}

void TGraphPage::ShowRecord(const TTraffic* record)
{
    if (record == nullptr) {
        TrafficGraph->showNothing(tr("没有可显示的适配器"));
        return;
    }
    // The caption is the description, two spaces, then the IPv4 address.
    TrafficGraph->showSamples(record->Samples, SystemText(record->Description) +
                                                   QStringLiteral("  ") +
                                                   SystemText(record->IPAddress));
}

void TGraphPage::resizeEvent(QResizeEvent* event)
{
    TPage::resizeEvent(event);
    TrafficGraph->setGeometry(rect());
}
