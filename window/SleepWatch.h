#pragma once
// The system's announcement that it is about to sleep, brought to the message loop, so that the
// traffic history can write what it counted since its last batch: a machine that sleeps and
// never wakes (its battery runs out, it is switched off) would lose it otherwise.
//
// Linux: logind's PrepareForSleep signal on the system bus. To have the time to write, the watch
// holds a delay inhibitor (logind's Inhibit, "sleep", "delay"): logind waits for its descriptor
// to close, for a few seconds at most, before the system sleeps. The watch closes it once the
// batch is written and takes a new one when the system is back. Windows: WM_POWERBROADCAST with
// PBT_APMSUSPEND, which the system sends before it suspends and waits on for a moment.
//
// Where there is nothing to watch (no system bus, no logind: a container), the watch does nothing
// and says nothing.

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

namespace brisvale::window {

class SleepWatch : public QObject {
    Q_OBJECT
public:
    // Calls beforeSleep on the message loop when the system announces sleep. busAddress: the D-Bus
    // bus to find logind on, the system bus when empty (Linux only; tests give one of their own).
    explicit SleepWatch(std::function<void()> beforeSleep, const QString& busAddress = {},
                        QObject* parent = nullptr);
    ~SleepWatch() override;
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

    // Whether the announcement can reach the watch.
    bool watching() const;
    // Whether the watch holds a delay inhibitor now (Linux; never elsewhere).
    bool inhibiting() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brisvale::window
