// The one instance on Linux: a QLocalServer on a socket in the user's runtime folder.
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "ErrorReport.h"
#include "SingleInstance.h"

namespace brisvale::window {

namespace {

constexpr int WaitMs = 2000;
const QByteArray ShowRequest = QByteArrayLiteral("show\n");

}  // namespace

struct SingleInstance::Server {
    QLocalServer server;
};

// $XDG_RUNTIME_DIR belongs to the user alone; without it, Qt's runtime folder, which Qt makes
// with the user's rights only and refuses when another user owns it.
QString instanceServerName(const QString& historyFolder)
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.startsWith(QLatin1Char('/')) || !QFileInfo(runtime).isDir())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QByteArray place = qgetenv("WAYLAND_DISPLAY") + '\n' + qgetenv("DISPLAY") + '\n' +
                             QDir::cleanPath(QDir(historyFolder).absolutePath()).toUtf8();
    const QByteArray hash =
        QCryptographicHash::hash(place, QCryptographicHash::Sha256).toHex().left(16);
    return runtime + QStringLiteral("/brisvale-") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), name_(std::move(serverName)), server_(std::make_unique<Server>())
{
    QLocalServer& server = server_->server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, Guarded([this] {
        while (QLocalSocket* socket = server_->server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, Guarded([this, socket] {
                        if (!socket->canReadLine())
                            return;
                        if (socket->readLine(64) == ShowRequest) {
                            emit showRequested();
                            socket->write("ok\n");
                            socket->flush();
                        }
                        socket->disconnectFromServer();
                    }));
        }
    }));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askFirst()
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(WaitMs))
        return false;
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(WaitMs))
        return false;
    // The first one answers once it has shown its window.
    socket.waitForReadyRead(WaitMs);
    return true;
}

bool SingleInstance::listen()
{
    if (server_->server.listen(name_))
        return true;
    // A socket file that outlived its program (nobody answered on it just now) is taken over.
    if (server_->server.serverError() == QAbstractSocket::AddressInUseError && !askFirst()) {
        QLocalServer::removeServer(name_);
        return server_->server.listen(name_);
    }
    return false;
}

}  // namespace brisvale::window
