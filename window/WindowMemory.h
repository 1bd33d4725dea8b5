#pragma once
// What the window keeps of itself across runs when the user chooses "remember the window": its
// place, whether it stays on top, and the adapter on show. The store is the settings'; these are
// the rules the window decides by.

#include <span>

#include <QRect>

#include "Settings.h"
#include "TrafficUnit.h"

namespace brisvale::window {

// Whether a window with this frame would show on one of the screens: it must share at least a
// corner's worth (a caption's height square) with one of them, so that it can be taken and moved.
bool onSomeScreen(const QRect& frame, std::span<const QRect> screens);
// The same against the screens there are now.
bool onSomeScreen(const QRect& frame);

// A record's adapter as the store keeps it: its description and hardware address.
settings::Settings::Adapter adapterOf(const TTraffic& record);

}  // namespace brisvale::window
