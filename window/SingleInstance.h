#pragma once
// One window per user, session and history: the first window started listens on a local socket
// (a named pipe on Windows) whose name is made from these; a window started after it finds that
// socket, asks the first to show itself, and ends. On Linux the socket lies in the user's own
// runtime folder, never at a fixed name in a folder every user may write to; on Windows the pipe's
// name carries the session and the user. Only this user may connect either way.

#include <memory>

#include <QObject>
#include <QString>

namespace brisvale::window {

// The server's name for this user, session and display and the history in this folder; empty
// when the system gives no private place for it (then every start is a first one).
QString instanceServerName(const QString& historyFolder);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first instance (it listens from now on); false when another one
    // answered and was asked to show its window.
    bool claim();

    const QString& serverName() const { return name_; }

signals:
    // A later start asked for the window.
    void showRequested();

private:
    struct Server;
    bool askFirst();
    bool listen();

    QString name_;
    std::unique_ptr<Server> server_;
};

}  // namespace brisvale::window
