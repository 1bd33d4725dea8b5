// The toolkit's floor, a yardstick of the scale script beside the bare link dump: a window that
// shows one read-only line edit and gives it a new figure each second, as the program's window
// does with the time its adapter has been up, and does nothing else. What it costs is what any
// Qt widget window costs that shows a value changing every second: the timer's wake-up, the
// repaint of one field and its way to the X server.

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    // Redraws sent over the X connection rather than through shared memory, as the program sends
    // its own: the cheaper way for a few small areas a second.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Toolkit floor"));
    window.resize(491, 381);
    auto* edit = new QLineEdit(&window);
    edit->setReadOnly(true);
    edit->setGeometry(156, 32, 113, 19);

    int seconds = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++seconds;
        const auto twoDigits = [](int value) {
            return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
        };
        edit->setText(twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) +
                      QLatin1Char(':') + twoDigits(seconds % 60));
    });
    timer.start(1000);
    window.show();
    return application.exec();
}
