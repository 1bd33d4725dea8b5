#pragma once
// The About page: the program's icon, name and version, and the links to the home page and to
// the maker's mail address.

#include <QLabel>

#include "Page.h"
#include "URLLabel.h"

class TAboutPage : public TPage {
    Q_OBJECT
public:
    explicit TAboutPage(QWidget* parent);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label5;
    TRzURLLabel* RzURLLabel4;
    QLabel* Label6;
    TRzURLLabel* RzURLLabel1;

    // Sizes the title, the home-page caption and the home-page link to the texts they have been
    // given, as the layout asks of them.
    void FitToCaptions();
};
