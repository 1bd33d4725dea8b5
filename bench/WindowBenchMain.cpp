// The main of the benchmarks that need the window: an application object on Qt's offscreen
// platform, unless told otherwise, then Google Benchmark. The offscreen platform tells of every
// window it cannot raise, and of the tray it has none of; nothing else is dropped.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

QtMessageHandler qtHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("does not support raise()")) &&
        !message.contains(QLatin1String("systemTrayWindowChanged")) && qtHandler != nullptr)
        qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(quietHandler);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
