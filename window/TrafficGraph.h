#pragma once
// A picture of a record's recent traffic: received bytes per cycle in red and sent in blue, one
// point per poll cycle over the history's five minutes, newest at the right, on a vertical scale
// that adapts to the largest figure on show and is labelled in FormatBytes texts. A line stops
// where the history has a gap. Resting the mouse on the picture reads out the cycle under it.

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "SampleRing.h"

namespace brisvale::window {

class TrafficGraph : public QWidget {
    Q_OBJECT
public:
    explicit TrafficGraph(QWidget* parent);

    // Shows a copy of the history, under the title.
    void showSamples(const brisvale::traffic::SampleRing& history, const QString& title);
    // Shows no history: an empty picture with the one-line hint.
    void showNothing(const QString& hint);

    // What the picture shows, as the user reads it.
    QString title() const;
    QString hint() const;  // empty while a history is on show
    // The scale's labels from the bottom line (zero) to the top line.
    QStringList scaleLabels() const;
    // The read-out of the cycle under the mouse: its time and both figures; empty when the mouse
    // is not over a cycle of the history.
    QString readOut() const;
    // Where the cycle `ago` cycles before the newest one is drawn, across the widget.
    int slotX(int ago) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The scale and the plot's place follow the history on show, the size and the font; they are
    // worked out once after a change, when next needed, rather than for every point drawn.
    void layOut() const;
    void invalidateLayout();
    // Everything but the lines and the read-out: the title, the legend, the plot with its scale
    // and time axis. It changes with the title, the scale, the size, the font and the palette,
    // not with each cycle, so it is drawn once for them and only copied for each cycle's lines.
    void drawBackdrop() const;
    void paintLines(QPainter& painter) const;
    // Where a figure is drawn down the plot.
    double yOf(DWORD value) const;
    void paintReadOut(QPainter& painter) const;
    // The cycle under x, counted back from the newest, or -1.
    int slotAt(int x) const;

    brisvale::traffic::SampleRing history_;
    bool showing_ = false;
    QString title_;
    QString hint_;
    int mouseX_ = -1;

    mutable bool laidOut_ = false;
    mutable bool labelsCurrent_ = false;
    mutable DWORD step_ = 0;
    mutable QStringList scaleLabels_;
    mutable int labelWidth_ = 0;
    mutable QRect plot_;
    mutable QPixmap backdrop_;
    mutable bool backdropCurrent_ = false;
};

}  // namespace brisvale::window
