#pragma once
// Helpers of the tests of the window and its controls: waiting on the event loop, and the error
// report captured instead of shown.

#include <functional>
#include <utility>

#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

#include "ErrorReport.h"

// Waits for a condition while the event loop runs, instead of sleeping a fixed time.
template <typename Predicate>
bool waitUntil(Predicate done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    return true;
}

// Collects the error reports made while it lives, in place of the message box, and restores the
// reporter it replaced when it goes. `alsoOnReport` runs for each report after it is collected,
// for a test that needs the report to take time or do something, as the message box would.
class ReportCapture {
public:
    explicit ReportCapture(std::function<void(const QString&)> alsoOnReport = nullptr)
        : also_(std::move(alsoOnReport)),
          previous_(SetErrorReporter([this](const QString& message) { collect(message); }))
    {
    }
    ~ReportCapture() { SetErrorReporter(previous_); }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    QStringList messages;

private:
    void collect(const QString& message)
    {
        messages.append(message);
        if (also_)
            also_(message);
    }

    std::function<void(const QString&)> also_;
    ErrorReporter previous_;
};
