#include "WindowMemory.h"

#include <vector>

#include <QGuiApplication>
#include <QScreen>

#include "DisplayText.h"

namespace brisvale::window {

namespace {

// About a small caption's height: less than that of a window left on a screen cannot be grasped.
constexpr int Grasp = 20;

}  // namespace

bool onSomeScreen(const QRect& frame, std::span<const QRect> screens)
{
    for (const QRect& screen : screens) {
        const QRect shared = screen.intersected(frame);
        if (shared.width() >= Grasp && shared.height() >= Grasp)
            return true;
    }
    return false;
}

bool onSomeScreen(const QRect& frame)
{
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->geometry());
    return onSomeScreen(frame, screens);
}

settings::Settings::Adapter adapterOf(const TTraffic& record)
{
    return {SystemText(record.Description), SystemText(record.MACAddress)};
}

}  // namespace brisvale::window
