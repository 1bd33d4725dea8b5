// WM_POWERBROADCAST reaches top-level windows; a native event filter sees it for every window of
// the program, the main window's included, before Qt does.
#include "SleepWatch.h"

#include <utility>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace brisvale::window {

struct SleepWatch::State : QAbstractNativeEventFilter {
    explicit State(std::function<void()> beforeSleep) : beforeSleep(std::move(beforeSleep)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // Every top-level window gets the broadcast; a second batch finds nothing left to write.
        if (msg->message != WM_POWERBROADCAST || msg->wParam != PBT_APMSUSPEND)
            return false;
        if (beforeSleep)
            beforeSleep();
        return false;
    }

    std::function<void()> beforeSleep;
};

SleepWatch::SleepWatch(std::function<void()> beforeSleep, const QString&, QObject* parent)
    : QObject(parent), state_(std::make_unique<State>(std::move(beforeSleep)))
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installNativeEventFilter(state_.get());
}

SleepWatch::~SleepWatch()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(state_.get());
}

bool SleepWatch::watching() const
{
    return QCoreApplication::instance() != nullptr;
}

bool SleepWatch::inhibiting() const
{
    return false;
}

}  // namespace brisvale::window
