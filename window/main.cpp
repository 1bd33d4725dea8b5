// The program entry: the command line, the application object, the main window, the message loop.
#include <QCoreApplication>
#include <QIcon>
#include <QPointer>
#include <QTextStream>

#include "CommandLine.h"
#include "ErrorReport.h"
#include "MainFormUnit.h"

int main(int argc, char** argv)
{
    // Read before any window exists, so that --help and --version need no display.
    TCommandLine commandLine;
    {
        QCoreApplication reader(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        commandLine = ParseCommandLine(QCoreApplication::arguments(), out, err);
    }
    if (commandLine.ExitStatus)
        return *commandLine.ExitStatus;

    // The window redraws a few small areas a second. Sent over the X connection they cost less
    // than through shared memory, where every redraw first waits for the server to be done with
    // the last one; what is drawn is the same either way.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    TApplication application(argc, argv);
    QPointer<TMainForm> MainForm = new TMainForm;
    application.setWindowIcon(MainForm->windowIcon());
    // A tool window does not end the loop by itself when it closes; its destruction does.
    MainForm->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(MainForm.data(), &QObject::destroyed, &application, &QApplication::quit);
    MainForm->show();
    const int result = application.exec();
    delete MainForm.data();
    return result;
}
