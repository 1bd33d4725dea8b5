/*
 * Builds the traffic page's widgets at fixed places, fills them from one traffic record and keeps
 * their layout in step with the page's size. The constructor creates the tab strip, the group box
 * with its edits and the status line, then aligns them once. ShowRecord writes each figure through
 * its own FigureText, so a figure's text is made again only when the figure or the number format
 * has changed. Resizes reach the layout twice over: the page's own resizeEvent re-docks the tab
 * strip and the group box, and the event filter on GroupBox re-docks the status line and the
 * adapter's line when the box itself changes size.
 */
#include "TrafficPage.h"

#include <QEvent>
#include <QPalette>

#include "Components.h"
#include "DisplayText.h"
#include "TrafficUnit.h"

namespace {

constexpr int TabStripHeight = 21;
constexpr int StatusHeight = 18;
constexpr int StatusInset = 2;
// The three edits of the adapter's line as laid out in the group box's laid-out width; the
// description edit grows with the box, the other two keep their distance to its right edge.
constexpr int GroupBoxWidth = PageArea.width();
constexpr QRect DescriptionPlace(8, 32, 272, 20);
constexpr QRect MACAddressPlace(286, 32, 103, 20);
constexpr QRect SpeedPlace(393, 32, 73, 19);

}  // namespace

// The first call always makes the text, since the empty optional `figure` equals no value. After
// that, for example, a speed of 100000000 shown on ten polls in a row is formatted once; a change
// of the number settings remakes it even if the figure is unchanged.
const QString& brisvale::window::FigureText::of(std::uint64_t shown)
{
    const TFormatSettings& current = FormatSettings();
    if (figure != shown || settings != current) {
        text = SystemText(format(shown, current));
        figure = shown;
        settings = current;
    }
    return text;
}

TTrafficPage::TTrafficPage(QWidget* parent) : TPage(parent, "tsTraffic"), speedText(FormatLinkSpeed)
{
    TrafficTabs = named(new TTabSet(this), "TrafficTabs");
    TrafficTabs->setFont(sansSerif11());
    // Placeholders of the layout; the start-up sequence removes them before anyone sees them.
    for (const char* caption : {"1", "2", "3"})
        TrafficTabs->Append(QString::fromLatin1(caption));
    TrafficTabs->SetTabIndex(0);

    // An empty geometry here: alignPage at the end of the constructor gives the box its place, and
    // the status line gets its place the same way.
    GroupBox = groupBox(this, "GroupBox", QRect(), "");

    ledAdapterDescription =
        valueEdit(GroupBox, "ledAdapterDescription", DescriptionPlace, "Adapter description");
    ledMACAddress = valueEdit(GroupBox, "ledMACAddress", MACAddressPlace, "MAC Address");
    ledSpeed = valueEdit(GroupBox, "ledSpeed", SpeedPlace, "Speed");
    ledSpeed->setFont(sansSerif11());
    setTextColor(ledSpeed, palette().color(QPalette::WindowText));

    gbTime = groupBox(GroupBox, "gbTime", QRect(8, 60, 457, 61), "Time:");
    ledStartedAt = valueEdit(gbTime, "ledStartedAt", QRect(8, 32, 141, 19), "Started at");
    ledActiveFor = valueEdit(gbTime, "ledActiveFor", QRect(156, 32, 113, 19), "Duration");
    for (TLabeledEdit* edit : {ledStartedAt, ledActiveFor}) {
        edit->setFont(sansSerif11());
        setTextColor(edit, Green);
    }

    // The download and upload groups share one row of places.
    const QRect perSecond(8, 32, 85, 19);
    const QRect peak(96, 32, 85, 19);
    const QRect average(184, 32, 85, 19);
    const QRect total(276, 32, 65, 19);
    gbIN = groupBox(GroupBox, "gbIN", QRect(8, 124, 457, 61), "IN (download)");
    ledOctInSec = valueEdit(gbIN, "ledOctInSec", perSecond, "Traffic / second");
    ledPeakINSec = valueEdit(gbIN, "ledPeakINSec", peak, "Peak / second");
    ledAvgINSec = valueEdit(gbIN, "ledAvgINSec", average, "Average / second");
    ledTotalIN = valueEdit(gbIN, "ledTotalIN", total, "TOTAL");

    gbOUT = groupBox(GroupBox, "gbOUT", QRect(8, 188, 457, 61), "OUT (upload)");
    ledOctOUTSec = valueEdit(gbOUT, "ledOctOUTSec", perSecond, "Traffic / second");
    ledPeakOUTSec = valueEdit(gbOUT, "ledPeakOUTSec", peak, "Peak / second");
    ledAvgOUTSec = valueEdit(gbOUT, "ledAvgOUTSec", average, "Average / second");
    ledTotalOUT = valueEdit(gbOUT, "ledTotalOUT", total, "TOTAL");
    for (TLabeledEdit* edit : {ledOctInSec, ledPeakINSec, ledAvgINSec, ledTotalIN}) {
        edit->setFont(sansSerif11());
        setTextColor(edit, Red);
    }
    for (TLabeledEdit* edit : {ledOctOUTSec, ledPeakOUTSec, ledAvgOUTSec, ledTotalOUT}) {
        edit->setFont(sansSerif11());
        setTextColor(edit, Blue);
    }

    // The placeholder text is replaced or cleared by the first ShowRecord.
    StatusText = plainLabel(GroupBox, "StatusText", QRect(), QStringLiteral("StatusText"));
    StatusText->setAutoFillBackground(true);
    QPalette status = StatusText->palette();
    status.setColor(QPalette::Window, Cream);
    StatusText->setPalette(status);

    // Must run before the filter is installed: alignPage calls alignGroupBox itself, and the
    // filter only keeps the box's contents following its later resizes.
    alignPage();
    GroupBox->installEventFilter(this);
}

void TTrafficPage::ShowRecord(const TTraffic* record)
{
    // The cached start-time text and the FigureText caches are kept, so a record shown again after
    // an empty view reuses what they hold.
    if (record == nullptr) {
        StatusText->clear();
        for (TLabeledEdit* edit : {ledAdapterDescription, ledMACAddress, ledSpeed, ledStartedAt,
                                   ledActiveFor, ledOctInSec, ledPeakINSec, ledAvgINSec, ledTotalIN,
                                   ledOctOUTSec, ledPeakOUTSec, ledAvgOUTSec, ledTotalOUT})
            edit->clear();
        return;
    }
    writeValue(ledAdapterDescription, SystemText(record->Description));
    writeValue(ledMACAddress, SystemText(record->MACAddress));
    writeValue(ledSpeed, speedText.of(record->LinkSpeed));
    writeValue(ledOctInSec, inPerSecText.of(record->InPerSec));
    writeValue(ledPeakINSec, peakInText.of(record->PeakInSec));
    writeValue(ledAvgINSec, avgInText.of(record->AvgInSec));
    writeValue(ledTotalIN, totalInText.of(record->TotalIn));
    writeValue(ledOctOUTSec, outPerSecText.of(record->OutPerSec));
    writeValue(ledPeakOUTSec, peakOutText.of(record->PeakOutSec));
    writeValue(ledAvgOUTSec, avgOutText.of(record->AvgOutSec));
    writeValue(ledTotalOUT, totalOutText.of(record->TotalOut));
    // The start changes only when counting starts again, and the date's text is costly to make.
    if (startedAtShown != record->StartedAt) {
        startedAtText = DateTimeText(record->StartedAt);
        startedAtShown = record->StartedAt;
    }
    writeValue(ledStartedAt, startedAtText);
    writeValue(ledActiveFor, SystemText(record->GetActiveTime()));

    StatusText->setText(ShownStatus(record->GetStatus()));
}

// The order Tab moves in; within each traffic group the average comes before the peak, though the
// peak edit sits left of it.
std::vector<QWidget*> TTrafficPage::FocusOrder() const
{
    return {
        ledAdapterDescription,
        ledMACAddress,
        ledOctInSec,
        ledAvgINSec,
        ledPeakINSec,
        ledTotalIN,
        ledOctOUTSec,
        ledAvgOUTSec,
        ledPeakOUTSec,
        ledTotalOUT,
        ledStartedAt,
        ledActiveFor,
        ledSpeed,
        TrafficTabs,
    };
}

void TTrafficPage::resizeEvent(QResizeEvent* event)
{
    TPage::resizeEvent(event);
    alignPage();
}

bool TTrafficPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GroupBox && event->type() == QEvent::Resize)
        alignGroupBox();
    // The event is always passed on, so the box still handles its own resize.
    return TPage::eventFilter(watched, event);
}

// The tab strip is docked to the page's bottom edge, the group box fills the rest.
void TTrafficPage::alignPage()
{
    TrafficTabs->setGeometry(0, height() - TabStripHeight, width(), TabStripHeight);
    GroupBox->setGeometry(0, 0, width(), height() - TabStripHeight);
    alignGroupBox();
}

// The status line is docked to the bottom of the group box's inner area.
void TTrafficPage::alignGroupBox()
{
    const int width = GroupBox->width();
    const int height = GroupBox->height();
    // For a box 300 px high, the line's top is at 300 - 2 - 18 = 280, and it spans the width less
    // 2 px on each side.
    StatusText->setGeometry(StatusInset, height - StatusInset - StatusHeight,
                            width - 2 * StatusInset, StatusHeight);
    // How far the box is from its laid-out width; negative when narrower. For example, a box 50 px
    // wider than GroupBoxWidth makes the description edit 322 wide and moves the MAC edit to x 336
    // and the speed edit to x 443.
    const int grown = width - GroupBoxWidth;
    ledAdapterDescription->resize(DescriptionPlace.width() + grown,
                                  ledAdapterDescription->height());
    ledMACAddress->move(MACAddressPlace.x() + grown, ledMACAddress->y());
    ledSpeed->move(SpeedPlace.x() + grown, ledSpeed->y());
}
