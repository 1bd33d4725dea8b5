/*
 * Draws a traffic history ring as two lines, download in Red and upload in Blue, over a cached
 * backdrop pixmap that holds the title, legend, scale and time axis. showSamples and showNothing
 * store the state and call invalidateLayout. layOut then recomputes, lazily, the scale step, its
 * labels and the plot rectangle, and marks the backdrop stale when any of them changes. paintEvent
 * redraws the backdrop only when it is stale, then draws the lines and the hover read-out on top.
 * The mutable flags laidOut_, labelsCurrent_ and backdropCurrent_ are caches that const methods
 * update.
 */
#include "TrafficGraph.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "Components.h"
#include "DisplayText.h"
#include "TrafficUnit.h"

namespace {

// The plot spans Capacity - 1 intervals: slot 0 (newest) sits at the right edge and slot Capacity
// - 1 at the left edge.
constexpr int Capacity = static_cast<int>(brisvale::traffic::SampleRing::Capacity);
// The scale has this many lines above its zero line.
constexpr int ScaleLines = 4;
// One slot per poll cycle, and a poll cycle about a second: a tick on the time axis each minute.
constexpr int SlotsPerTick = 60;
constexpr int Margin = 6;
constexpr int TitleHeight = 18;
constexpr int TimeAxisHeight = 20;
// The time labels stand clear of the scale label of the zero line.
constexpr int TimeLabelGap = 7;

const QColor GridColor(220, 220, 220);
const QColor FrameColor(160, 160, 160);
const QColor HintColor(110, 110, 110);
const QColor MarkColor(120, 120, 120);

QString bytesText(std::uint64_t amount)
{
    // The top line of the largest scale lies one byte beyond what a figure can reach.
    const auto clamped =
        static_cast<DWORD>(std::min<std::uint64_t>(amount, std::numeric_limits<DWORD>::max()));
    // FormatBytes takes a DWORD, hence the clamp: 4 × 1 GB is 2^32, which becomes 2^32 - 1.
    return SystemText(FormatBytes(clamped));
}

// Steps of 1, 2 and 5 in each unit of FormatBytes, from 1 KB to 1 GB: the scale's labels stay
// short and round, and an idle adapter still gets a scale of a few kilobytes.
constexpr std::array<std::uint64_t, 19> ScaleSteps = [] {
    // Nine factors in each of two units gives 18 entries, plus 1 GB as the 19th. The values ascend
    // (500 KB = 512000 < 1 MB = 1048576), and layOut relies on that, because it takes the first
    // step that fits.
    std::array<std::uint64_t, 19> steps{};
    std::size_t n = 0;
    for (std::uint64_t unit : {std::uint64_t{1} << 10, std::uint64_t{1} << 20})
        for (std::uint64_t factor : {1, 2, 5, 10, 20, 50, 100, 200, 500})
            steps[n++] = unit * factor;
    steps[n] = std::uint64_t{1} << 30;
    return steps;
}();

QString minutesAgo(int minutes)
{
    // Uses the class's translation context, so these labels are translated together with the
    // widget's own tr() strings.
    return minutes == 0 ? QCoreApplication::translate("brisvale::window::TrafficGraph", "现在")
                        : QCoreApplication::translate("brisvale::window::TrafficGraph", "%1分钟前")
                              .arg(minutes);
}

}  // namespace

namespace brisvale::window {

TrafficGraph::TrafficGraph(QWidget* parent) : QWidget(parent)
{
    // Move events arrive without a pressed button, so the read-out can follow the mouse.
    setMouseTracking(true);
    // paintEvent fills every pixel itself, through the hint fill or the full-size backdrop, so Qt
    // need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrafficGraph::showSamples(const brisvale::traffic::SampleRing& history, const QString& title)
{
    history_ = history;
    // A change of scale or plot size is left to layOut; only a new title, or coming back from the
    // hint, stales the backdrop here.
    if (!showing_ || title != title_)
        backdropCurrent_ = false;
    showing_ = true;
    title_ = title;
    hint_.clear();
    invalidateLayout();
}

void TrafficGraph::showNothing(const QString& hint)
{
    // An empty history and showing_ false make layOut choose step 0 and no labels.
    history_.clear();
    showing_ = false;
    backdropCurrent_ = false;
    title_.clear();
    hint_ = hint;
    invalidateLayout();
}

QString TrafficGraph::title() const
{
    return title_;
}

QString TrafficGraph::hint() const
{
    return hint_;
}

QStringList TrafficGraph::scaleLabels() const
{
    layOut();
    return scaleLabels_;
}

void TrafficGraph::invalidateLayout()
{
    laidOut_ = false;
    // A hidden widget defers the work; paintEvent or scaleLabels calls layOut later.
    if (!isVisible())
        return;
    // While the backdrop stands, a new cycle changes only what is drawn inside the plot.
    layOut();
    // A partial update is enough because layOut has just confirmed that the scale, labels and plot
    // are unchanged.
    if (showing_ && backdropCurrent_)
        update(plot_);
    else
        update();
}

// Left of the plot stand the scale's labels, above it the title, below it the time axis.
void TrafficGraph::layOut() const
{
    if (laidOut_)
        return;
    laidOut_ = true;
    DWORD step = 0;
    if (showing_) {
        // Untaken slots are skipped; both directions share one scale.
        DWORD largest = 0;
        for (std::size_t ago = 0; ago < history_.size(); ++ago) {
            const brisvale::traffic::SampleRing::Slot slot = history_.back(ago);
            if (slot.taken)
                largest = std::max({largest, slot.in, slot.out});
        }
        // The largest step is the fallback when nothing fits. For example, largest = 10000: 1 KB ×
        // 4 = 4096 and 2 KB × 4 = 8192 fall short, while 5 KB × 4 = 20480 fits, so step = 5120 and
        // the labels run 0 to 20 KB.
        step = static_cast<DWORD>(ScaleSteps.back());
        for (std::uint64_t candidate : ScaleSteps)
            if (candidate * ScaleLines >= largest) {
                step = static_cast<DWORD>(candidate);
                break;
            }
    }
    // Labels are rebuilt only when the step changes or changeEvent cleared labelsCurrent_. The
    // widest label sets the left margin, so the plot may move.
    if (!labelsCurrent_ || step != step_) {
        labelsCurrent_ = true;
        backdropCurrent_ = false;
        step_ = step;
        scaleLabels_.clear();
        if (showing_)
            for (int line = 0; line <= ScaleLines; ++line)
                scaleLabels_ << bytesText(std::uint64_t{step_} * static_cast<std::uint64_t>(line));
        const QFontMetrics metrics(font());
        labelWidth_ = 0;
        for (const QString& label : std::as_const(scaleLabels_))
            labelWidth_ = std::max(labelWidth_, metrics.horizontalAdvance(label));
    }
    const int left = Margin + labelWidth_ + Margin;
    const int top = Margin + TitleHeight;
    // With a width of 400, for example, the plot's right edge is 400 - 1 - 12 = 387.
    const QRect plot(QPoint(left, top),
                     QPoint(width() - 1 - 2 * Margin, height() - 1 - Margin - TimeAxisHeight));
    if (plot != plot_) {
        plot_ = plot;
        backdropCurrent_ = false;
    }
}

double TrafficGraph::yOf(DWORD value) const
{
    // A value of step × ScaleLines maps to plot_.top(). With step 5120, a value of 10240 lands
    // halfway up.
    const double top = static_cast<double>(step_) * ScaleLines;
    return plot_.bottom() - value / top * (plot_.height() - 1);
}

int TrafficGraph::slotX(int ago) const
{
    layOut();
    // Adding (Capacity - 1) / 2 before dividing rounds to the nearest pixel instead of truncating.
    return plot_.right() - (ago * (plot_.width() - 1) + (Capacity - 1) / 2) / (Capacity - 1);
}

int TrafficGraph::slotAt(int x) const
{
    layOut();
    const QRect& plot = plot_;
    if (!showing_ || plot.width() < 2 || x < plot.left() || x > plot.right())
        return -1;
    // This is the inverse of slotX, rounded the same way. A pixel left of the oldest sample held
    // still maps to a slot number, and the check below then rejects it.
    const int ago =
        ((plot.right() - x) * (Capacity - 1) + (plot.width() - 1) / 2) / (plot.width() - 1);
    return ago < static_cast<int>(history_.size()) ? ago : -1;
}

QString TrafficGraph::readOut() const
{
    const int ago = slotAt(mouseX_);
    if (ago < 0)
        return {};
    // Gives the hovered slot's age in seconds, one slot per poll cycle.
    const QString when = tr("%1 秒前").arg(ago);
    const brisvale::traffic::SampleRing::Slot slot = history_.back(static_cast<std::size_t>(ago));
    if (!slot.taken)
        return when + QStringLiteral("  ") + tr("无数据");
    return when + QStringLiteral("  ") + tr("下载") + QLatin1Char(' ') + bytesText(slot.in) +
           QStringLiteral("  ") + tr("上传") + QLatin1Char(' ') + bytesText(slot.out);
}

void TrafficGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!showing_) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(HintColor);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, hint_);
        return;
    }
    layOut();
    // A move to a screen with another device pixel ratio needs a new pixmap even when nothing else
    // changed.
    if (!backdropCurrent_ || backdrop_.devicePixelRatio() != devicePixelRatioF())
        drawBackdrop();
    painter.drawPixmap(0, 0, backdrop_);
    paintLines(painter);
    paintReadOut(painter);
}

void TrafficGraph::drawBackdrop() const
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels so that it is sharp on high-density screens; painting
    // into it still uses logical coordinates.
    backdrop_ = QPixmap(size() * ratio);
    backdrop_.setDevicePixelRatio(ratio);
    backdropCurrent_ = true;
    QPainter painter(&backdrop_);
    painter.setFont(font());
    painter.fillRect(rect(), palette().color(QPalette::Window));

    const QFontMetrics metrics(font());
    const QRect& plot = plot_;
    const std::uint64_t step = step_;

    // The title, and the two colours' names at its right.
    const QString inName = tr("下载");
    const QString outName = tr("上传");
    // The 40 pixels are room for both swatches and the gaps around them (12 + 11 + 9 per entry,
    // minus slack).
    const int legendWidth =
        metrics.horizontalAdvance(inName) + metrics.horizontalAdvance(outName) + 40;
    const QRect titleBox(plot.left(), Margin, plot.width() - legendWidth, TitleHeight);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(title_, Qt::ElideRight, titleBox.width()));
    int legendX = plot.right() - legendWidth + 12;
    for (const auto& [name, color] : {std::pair{inName, Red}, std::pair{outName, Blue}}) {
        painter.fillRect(QRect(legendX, Margin + TitleHeight / 2 - 4, 8, 8), color);
        legendX += 11;
        painter.drawText(QRect(legendX, Margin, metrics.horizontalAdvance(name), TitleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        legendX += metrics.horizontalAdvance(name) + 9;
    }

    // The plot, its scale lines with their labels, and a tick each minute.
    painter.fillRect(plot, Qt::white);
    for (int line = 0; line <= ScaleLines; ++line) {
        // Clamping keeps 4 × 1 GB within DWORD, so the top line still lands at plot.top().
        const int y =
            qRound(yOf(static_cast<DWORD>(std::min<std::uint64_t>(step * line, UINT32_MAX))));
        painter.setPen(GridColor);
        if (line > 0)
            painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(Margin, y - 8, plot.left() - 2 * Margin, 16),
                         Qt::AlignRight | Qt::AlignVCenter, scaleLabels_[line]);
    }
    // One tick every 60 slots. Each label is centred on its tick but pulled left so that it never
    // passes the right margin.
    for (int ago = 0; ago < Capacity; ago += SlotsPerTick) {
        const int x = slotX(ago);
        painter.setPen(GridColor);
        if (ago > 0)
            painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(palette().color(QPalette::WindowText));
        const QString label = minutesAgo(ago / SlotsPerTick);
        const int labelWidth = metrics.horizontalAdvance(label);
        const int labelX = std::min(x - labelWidth / 2, width() - Margin - labelWidth);
        painter.drawText(
            QRect(labelX, plot.bottom() + TimeLabelGap, labelWidth, TimeAxisHeight - TimeLabelGap),
            Qt::AlignCenter, label);
    }
    {
        // The oldest edge gets its own label, kept from running off the widget's left side.
        const int x = slotX(Capacity - 1);
        const QString label = minutesAgo(Capacity / SlotsPerTick);
        const int labelWidth = metrics.horizontalAdvance(label);
        painter.drawText(QRect(std::max(0, x - labelWidth / 2), plot.bottom() + TimeLabelGap,
                               labelWidth, TimeAxisHeight - TimeLabelGap),
                         Qt::AlignCenter, label);
    }
    painter.setPen(FrameColor);
    // Shrinking by one keeps the outline inside plot, where the clip of paintLines ends.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
}

// Both lines, each run of taken slots as one polyline: a gap stops the line.
void TrafficGraph::paintLines(QPainter& painter) const
{
    // Saving and restoring keeps the clip and antialiasing from reaching paintReadOut.
    painter.save();
    painter.setClipRect(plot_);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const bool in : {true, false}) {
        painter.setPen(QPen(in ? Red : Blue, 1.5));
        QPolygonF run;
        const auto flush = [&] {
            // A polyline of one point draws nothing, so an isolated sample becomes a dot.
            if (run.size() == 1)
                painter.drawPoint(run.front());
            else if (run.size() > 1)
                painter.drawPolyline(run);
            run.clear();
        };
        // Walks from the oldest slot to the newest, so each run's points go from left to right.
        for (int ago = static_cast<int>(history_.size()) - 1; ago >= 0; --ago) {
            const brisvale::traffic::SampleRing::Slot slot =
                history_.back(static_cast<std::size_t>(ago));
            if (!slot.taken) {
                flush();
                continue;
            }
            run << QPointF(slotX(ago), yOf(in ? slot.in : slot.out));
        }
        flush();
    }
    painter.restore();
}

// The read-out of the cycle under the mouse.
void TrafficGraph::paintReadOut(QPainter& painter) const
{
    const int hovered = slotAt(mouseX_);
    if (hovered < 0)
        return;
    const QRect& plot = plot_;
    const int x = slotX(hovered);
    painter.setPen(QPen(MarkColor, 1, Qt::DotLine));
    painter.drawLine(x, plot.top() + 1, x, plot.bottom() - 1);
    const QString text = readOut();
    const QFontMetrics metrics(font());
    QRect box(0, 0, metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
    box.moveTopLeft(QPoint(plot.left() + 4, plot.top() + 4));
    // When the hovered line would pass under the box at the left, the box moves to the right
    // corner.
    if (x < box.right() + 8)
        box.moveRight(plot.right() - 4);
    painter.fillRect(box, QColor(255, 251, 240, 235));
    painter.setPen(FrameColor);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(box, Qt::AlignCenter, text);
}

void TrafficGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The pixmap must match the new size, even if the plot rectangle happens to come out equal.
    backdropCurrent_ = false;
    invalidateLayout();
}

void TrafficGraph::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    const bool texts =
        event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange;
    // Font and language changes alter the labels' text and width; a palette change only recolours
    // the backdrop.
    if (texts)
        labelsCurrent_ = false;
    if (texts || event->type() == QEvent::PaletteChange) {
        backdropCurrent_ = false;
        invalidateLayout();
    }
}

void TrafficGraph::mouseMoveEvent(QMouseEvent* event)
{
    mouseX_ = event->position().toPoint().x();
    update();
}

void TrafficGraph::leaveEvent(QEvent*)
{
    // -1 lies left of any plot, so slotAt returns -1 and no read-out is drawn.
    mouseX_ = -1;
    update();
}

}  // namespace brisvale::window
