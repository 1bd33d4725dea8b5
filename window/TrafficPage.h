#pragma once
// The traffic page: the detail view of the record on show, the group box `GroupBox` with its
// eleven value edits and the status line, above the adapter list's tab strip `TrafficTabs`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QGroupBox>
#include <QLabel>

#include "LabeledEdit.h"
#include "LocalClock.h"
#include "Page.h"
#include "TabSet.h"
#include "TrafficUnit.h"

namespace brisvale::window {

// The text of a figure, kept with the figure and the number format it was made from and made
// again only when either changes: from one second to the next most figures of a record stand still.
class FigureText {
public:
    using Format = std::string (*)(std::uint64_t figure, const TFormatSettings& settings);
    explicit FigureText(Format format) : format(format) {}

    const QString& of(std::uint64_t figure);

private:
    Format format;
    std::optional<std::uint64_t> figure;
    TFormatSettings settings;
    QString text;
};

}  // namespace brisvale::window

class TTrafficPage : public TPage {
    Q_OBJECT
public:
    explicit TTrafficPage(QWidget* parent);

    TTabSet* TrafficTabs;
    QGroupBox* GroupBox;
    TLabeledEdit* ledAdapterDescription;
    TLabeledEdit* ledMACAddress;
    TLabeledEdit* ledSpeed;
    QGroupBox* gbTime;
    TLabeledEdit* ledStartedAt;
    TLabeledEdit* ledActiveFor;
    QGroupBox* gbIN;
    TLabeledEdit* ledOctInSec;
    TLabeledEdit* ledPeakINSec;
    TLabeledEdit* ledAvgINSec;
    TLabeledEdit* ledTotalIN;
    QGroupBox* gbOUT;
    TLabeledEdit* ledOctOUTSec;
    TLabeledEdit* ledPeakOUTSec;
    TLabeledEdit* ledAvgOUTSec;
    TLabeledEdit* ledTotalOUT;
    QLabel* StatusText;

    // Writes the record's figures, times and status into the view, in the order of the elements;
    // with none, empties the status line and all eleven value edits.
    void ShowRecord(const TTraffic* record) override;
    std::vector<QWidget*> FocusOrder() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void alignPage();
    void alignGroupBox();

    // The text of the last start time written, made only when a start time differs from it.
    std::optional<TDateTime> startedAtShown;
    QString startedAtText;
    brisvale::window::FigureText speedText;
    brisvale::window::FigureText inPerSecText{FormatBytes};
    brisvale::window::FigureText peakInText{FormatBytes};
    brisvale::window::FigureText avgInText{FormatBytes};
    brisvale::window::FigureText totalInText{FormatBytes};
    brisvale::window::FigureText outPerSecText{FormatBytes};
    brisvale::window::FigureText peakOutText{FormatBytes};
    brisvale::window::FigureText avgOutText{FormatBytes};
    brisvale::window::FigureText totalOutText{FormatBytes};
};
