/*
 * Keeps one process-wide reporter, a critical message box unless replaced, through which every
 * report passes. ReportException turns an exception_ptr into text for it, and TApplication::notify
 * catches whatever an event handler throws and hands it to ReportException, so the event loop
 * keeps running.
 */
#include "ErrorReport.h"

#include <QMessageBox>

namespace {

void showMessageBox(const QString& message)
{
    // Without a widget application there is nowhere to show it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    // The box is modal over the active window, and plain text shows any markup in the message
    // literally.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

ErrorReporter& installedReporter()
{
    // A function-local static is created on first use, so reports made during static
    // initialisation still find a reporter.
    static ErrorReporter reporter = showMessageBox;
    return reporter;
}

}  // namespace

void ReportError(const QString& message)
{
    // A copy, so that a reporter that replaces itself is not destroyed while it runs.
    const ErrorReporter reporter = installedReporter();
    reporter(message);
}

ErrorReporter SetErrorReporter(ErrorReporter reporter)
{
    // Replacing an empty reporter with the box keeps ReportError from ever calling an empty
    // std::function.
    if (!reporter)
        reporter = showMessageBox;
    return std::exchange(installedReporter(), std::move(reporter));
}

void ReportException(const std::exception_ptr& error)
{
    if (!error)
        return;
    QString message;
    try {
        // Rethrowing is the only way to reach the exception inside an exception_ptr and read its
        // what().
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    ReportError(message);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportException(std::current_exception());
        // False tells Qt the event was not handled.
        return false;
    }
}
