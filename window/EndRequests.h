#pragma once
// Requests from outside to end the program: SIGTERM (a session that logs out, a service manager),
// SIGINT and SIGHUP. Their default is to end the process on the spot, which would lose what the
// traffic history counted since its last batch; here they reach the message loop instead, as the
// Requested signal, so that the program can end as a closed window ends it.

#include <QObject>
#include <QSocketNotifier>

class TEndRequests : public QObject {
    Q_OBJECT
public:
    // Takes over the three signals for the process; one object at a time. Should that fail (no
    // socket pair to be had, or another object holds them), the signals are left as they were.
    // SIGHUP and SIGINT that were ignored (SIG_IGN) when it starts are left ignored.
    explicit TEndRequests(QObject* parent = nullptr);
    ~TEndRequests() override;
    TEndRequests(const TEndRequests&) = delete;
    TEndRequests& operator=(const TEndRequests&) = delete;

signals:
    void Requested();

private:
    QSocketNotifier* notifier_ = nullptr;
};
