#pragma once

#include "platform/own_window.h"

class QWidget;

namespace kestrelbay {

// What every top-level window of ours does to come forward and to say
// whether it did.

// Shows the window, raises it and asks for it to become the active one,
// which is all a client may do on Wayland.
void presentWindow(QWidget& window);

// The window as the desktop lists it: our app id, its title, our process.
OwnWindow ownWindowOf(const QWidget& window);

// done hears, once, whether Qt saw the window become the active one within
// four seconds; at once, false, for a window not on screen. Nothing when the
// window goes first.
void whenWindowActive(QWidget& window, OwnWindowRaiser::Done done);

} // namespace kestrelbay
