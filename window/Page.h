#pragma once
// A page of the main window's page control. The page builds and lays out its own contents; the
// main window adds it with one line and tells it which record is on show.

#include <vector>

#include <QSize>
#include <QWidget>

class TTraffic;

// The page area that the laid-out page control gives every page while the bottom bar shows.
inline constexpr QSize PageArea(473, 296);

class TPage : public QWidget {
    Q_OBJECT
public:
    // The page starts at the laid-out page area; it follows the page control from then on.
    TPage(QWidget* parent, const char* name);

    // The record on show, or none: after every change of the selection and at the end of every
    // poll cycle. The record lives only until the next call; a page keeps no pointer to it.
    virtual void ShowRecord(const TTraffic* record);
    // The page's components that take the keyboard focus, in their order.
    virtual std::vector<QWidget*> FocusOrder() const;
};
