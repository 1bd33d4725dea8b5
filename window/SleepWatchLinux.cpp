// logind through Qt D-Bus. Every call is asynchronous: at start-up the bus may have to start
// logind, or wait for one that never answers, and the window must not wait with it.
#include "SleepWatch.h"

#include <utility>

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

namespace brisvale::window {

namespace {

const QString Service = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");
const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");

// The receiver of the signal: Qt D-Bus delivers signals to slots by their signature.
class LogindListener : public QObject {
    Q_OBJECT
public:
    explicit LogindListener(std::function<void(bool)> prepare, QObject* parent)
        : QObject(parent), prepare_(std::move(prepare))
    {
    }

public slots:
    void PrepareForSleep(bool start) { prepare_(start); }

private:
    std::function<void(bool)> prepare_;
};

// A private bus gets a name of its own, so that two watches on two buses never share one.
QDBusConnection connectionTo(const QString& address)
{
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("brisvale-sleep-") + address);
}

}  // namespace

struct SleepWatch::State {
    State(SleepWatch* owner, std::function<void()> beforeSleep, const QString& address)
        : owner(owner), beforeSleep(std::move(beforeSleep)), bus(connectionTo(address)),
          privateBus(!address.isEmpty())
    {
    }

    ~State()
    {
        if (privateBus)
            QDBusConnection::disconnectFromBus(bus.name());
    }

    void inhibit()
    {
        if (pending || inhibitor.isValid())
            return;
        QDBusMessage call =
            QDBusMessage::createMethodCall(Service, Path, Manager, QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep") << QStringLiteral("Brisvale")
             << QStringLiteral("Writing the traffic history") << QStringLiteral("delay");
        pending = new QDBusPendingCallWatcher(bus.asyncCall(call), owner);
        QObject::connect(pending, &QDBusPendingCallWatcher::finished, owner,
                         [this](QDBusPendingCallWatcher* watcher) {
                             const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
                             // No logind, or one that refuses: the batch is written all the
                             // same, only without the delay that would wait for it.
                             if (!reply.isError() && !asleep)
                                 inhibitor = reply.value();
                             pending = nullptr;
                             watcher->deleteLater();
                         });
    }

    void prepareForSleep(bool start)
    {
        asleep = start;
        if (!start) {
            inhibit();
            return;
        }
        if (beforeSleep)
            beforeSleep();
        // Closing our descriptor lets the system go on to sleep.
        inhibitor = QDBusUnixFileDescriptor();
    }

    SleepWatch* owner;
    std::function<void()> beforeSleep;
    QDBusConnection bus;
    bool privateBus;
    bool watching = false;
    bool asleep = false;
    QDBusPendingCallWatcher* pending = nullptr;
    QDBusUnixFileDescriptor inhibitor;
};

SleepWatch::SleepWatch(std::function<void()> beforeSleep, const QString& busAddress,
                       QObject* parent)
    : QObject(parent), state_(std::make_unique<State>(this, std::move(beforeSleep), busAddress))
{
    if (!state_->bus.isConnected())
        return;
    auto* listener = new LogindListener(
        [state = state_.get()](bool start) { state->prepareForSleep(start); }, this);
    state_->watching =
        state_->bus.connect(Service, Path, Manager, QStringLiteral("PrepareForSleep"), listener,
                            SLOT(PrepareForSleep(bool)));
    if (state_->watching)
        state_->inhibit();
}

SleepWatch::~SleepWatch() = default;

bool SleepWatch::watching() const
{
    return state_->watching;
}

bool SleepWatch::inhibiting() const
{
    return state_->inhibitor.isValid();
}

}  // namespace brisvale::window

#include "SleepWatchLinux.moc"
