// `brisvale --serve` as a shell or a service manager runs it: no display, the metrics and the
// landing page over HTTP, a port in use refused in one line, SIGTERM and SIGINT ending it with
// the history's last batch written.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port that nothing listens on now; 0 when none could be had.
int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(s);
    return bound ? ntohs(address.sin_port) : 0;
}

// The whole answer (head and body) to a GET of the path on the loopback address; empty when
// nothing answers.
std::string get(int port, const std::string& path)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        if (send(s, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = recv(s, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(s);
    return answer;
}

class ServeTest : public ::testing::Test {
protected:
    QTemporaryDir home;

    // The program with its history and settings in the test's folder and no display at all.
    void prepare(QProcess& program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(environment);
    }

    std::filesystem::path historyFile() const
    {
        return std::filesystem::path(home.filePath(QStringLiteral("data")).toStdString()) /
               "brisvale" / "history.sqlite3";
    }
};

TEST_F(ServeTest, ServesWithoutADisplayRefusesATakenPortAndEndsOnASignal)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const int port = freePort();
        ASSERT_NE(port, 0);
        QProcess server;
        prepare(server);
        server.start(QStringLiteral(BRISVALE_PROGRAM),
                     {QStringLiteral("--serve"), QString::number(port)});
        ASSERT_TRUE(server.waitForStarted());
        ASSERT_TRUE(server.waitForReadyRead(10000)) << server.readAllStandardError().toStdString();
        EXPECT_EQ(server.readLine().toStdString(), "Brisvale " BRISVALE_VERSION
                                                   " serves metrics at http://127.0.0.1:" +
                                                       std::to_string(port) + "/metrics\n");

        const std::string metrics = get(port, "/metrics");
        EXPECT_TRUE(metrics.starts_with("HTTP/1.1 200 OK\r\n")) << metrics;
        // The text format; Prometheus reads a plain text type without a version as 0.0.4.
        EXPECT_NE(metrics.find("Content-Type: text/plain"), std::string::npos);
        EXPECT_NE(metrics.find("\nbrisvale_interface_receive_bytes_total{interface=\"lo\"} "),
                  std::string::npos)
            << metrics;
        EXPECT_NE(metrics.find("\nbrisvale_build_info{version=\"" BRISVALE_VERSION "\"} 1\n"),
                  std::string::npos);
        EXPECT_NE(metrics.find("\nbrisvale_history_writable 1\n"), std::string::npos);
        const std::string landing = get(port, "/");
        EXPECT_TRUE(landing.starts_with("HTTP/1.1 200 OK\r\n")) << landing;
        EXPECT_NE(landing.find("<a href=\"/metrics\">"), std::string::npos) << landing;
        EXPECT_TRUE(get(port, "/nothing-here").starts_with("HTTP/1.1 404"));

        // A second one on the same port: one line, status 1, and no history touched.
        QProcess second;
        prepare(second);
        second.start(QStringLiteral(BRISVALE_PROGRAM),
                     {QStringLiteral("--serve"), QStringLiteral("127.0.0.1:%1").arg(port)});
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_EQ(second.readAllStandardError().toStdString(),
                  "brisvale: cannot serve metrics on 127.0.0.1:" + std::to_string(port) +
                      ": the port is in use or the address is not one of this machine's\n");
        EXPECT_TRUE(second.readAllStandardOutput().isEmpty());

        // Ended from outside: the last batch is written, nothing said, status 0.
        std::filesystem::remove(historyFile());
        ::kill(static_cast<pid_t>(server.processId()), signal);
        ASSERT_TRUE(server.waitForFinished(10000));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        EXPECT_EQ(server.readAllStandardError().toStdString(), "");
        EXPECT_TRUE(std::filesystem::exists(historyFile())) << "the last batch made the file anew";
        EXPECT_TRUE(get(port, "/metrics").empty()) << "nothing listens any more";
    }
}

// The window serves the same while it runs when the settings ask; one writer of the history
// between it and a --serve beside it; a listen value it cannot use is one line, and the window
// runs without.
TEST_F(ServeTest, TheWindowServesWhenTheSettingsSaySoAndOneOfTheTwoWritesTheHistory)
{
    const int windowPort = freePort();
    ASSERT_NE(windowPort, 0);
    const std::filesystem::path settings =
        std::filesystem::path(home.filePath(QStringLiteral("config")).toStdString()) / "brisvale" /
        "brisvale.conf";
    std::filesystem::create_directories(settings.parent_path());
    {
        std::ofstream(settings) << "[metrics]\nlisten=" << windowPort << "\n";
    }
    QProcess window;
    prepare(window);
    QProcessEnvironment environment = window.processEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(environment);
    window.start(QStringLiteral(BRISVALE_PROGRAM), {});
    ASSERT_TRUE(window.waitForStarted());
    std::string metrics;
    for (int attempt = 0;
         attempt < 100 && metrics.find("brisvale_interface_up") == std::string::npos; ++attempt) {
        QThread::msleep(100);
        metrics = get(windowPort, "/metrics");
    }
    EXPECT_NE(metrics.find("\nbrisvale_interface_up{interface=\"lo\"} 1\n"), std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("\nbrisvale_history_writable 1\n"), std::string::npos);

    // Beside it, --serve only shows the history.
    const int servePort = freePort();
    QProcess server;
    prepare(server);
    server.start(QStringLiteral(BRISVALE_PROGRAM),
                 {QStringLiteral("--serve"), QString::number(servePort)});
    ASSERT_TRUE(server.waitForReadyRead(10000));
    EXPECT_NE(get(servePort, "/metrics").find("\nbrisvale_history_writable 0\n"),
              std::string::npos);
    ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 0);
    ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(10000));
    EXPECT_EQ(window.exitCode(), 0);
    // Qt's offscreen platform says things of its own; the program says nothing.
    EXPECT_EQ(window.readAllStandardError().toStdString().find("brisvale:"), std::string::npos);

    // A value that is no address: said once, and the window runs.
    {
        std::ofstream(settings) << "[metrics]\nlisten=not-a-port\n";
    }
    QProcess refused;
    prepare(refused);
    refused.setProcessEnvironment(environment);
    refused.start(QStringLiteral(BRISVALE_PROGRAM), {});
    ASSERT_TRUE(refused.waitForStarted());
    EXPECT_FALSE(refused.waitForFinished(1500)) << "the window runs";
    const std::string said = refused.readAllStandardError().toStdString();
    EXPECT_NE(said.find("brisvale: cannot serve metrics: [metrics] listen is not [ADDRESS:]PORT\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("brisvale:"), said.rfind("brisvale:")) << "once";
    ::kill(static_cast<pid_t>(refused.processId()), SIGTERM);
    ASSERT_TRUE(refused.waitForFinished(10000));
    EXPECT_EQ(refused.exitCode(), 0);
}

}  // namespace
