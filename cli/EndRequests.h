#pragma once
// Requests from outside to end the program. On POSIX systems: SIGTERM (a session that logs out, a
// service manager), SIGINT and SIGHUP, whose default is to end the process on the spot. On
// Windows: the end of the session (log-off, shut-down, WM_ENDSESSION), after which the system
// ends the process as soon as the message is answered, and the events of the console the program
// may be attached to (Ctrl+C, Ctrl+Break, its close, log-off, shut-down). Either way the traffic
// history would lose what it counted since its last batch; here they reach the message loop
// instead, as the requested signal, so that the program can end as a closed window ends it. On
// Windows the signal comes before the system's message is answered: what the slots do is done
// before the process may go.

#include <QObject>

namespace brisvale::cli {

class EndRequests : public QObject {
    Q_OBJECT
public:
    // Takes over the requests for the process; one object at a time. Should that fail (no socket
    // pair or window to be had, or another object holds them), they are left as they were.
    // SIGHUP and SIGINT that were ignored (SIG_IGN) when it starts are left ignored.
    explicit EndRequests(QObject* parent = nullptr);
    ~EndRequests() override;
    EndRequests(const EndRequests&) = delete;
    EndRequests& operator=(const EndRequests&) = delete;

signals:
    void requested();

private:
    // What brings the requests to the message loop, the system's own: null when not taken.
    QObject* watcher_ = nullptr;
};

}  // namespace brisvale::cli
