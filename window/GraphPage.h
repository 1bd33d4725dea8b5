#pragma once
// The graph page: the recent traffic of the record on show, drawn from its history.

#include "Page.h"
#include "TrafficGraph.h"

class TGraphPage : public TPage {
    Q_OBJECT
public:
    explicit TGraphPage(QWidget* parent);

    brisvale::window::TrafficGraph* TrafficGraph;

    // The record's history under its description and IPv4 address; with none, the hint.
    void ShowRecord(const TTraffic* record) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
