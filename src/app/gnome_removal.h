#pragma once

#include <ostream>

namespace kestrelbay {

// --remove-gnome-extension: takes what Kestrelbay added out of the user's
// GNOME and says what it removed (on out) and what it had to leave (on
// errors). The exit status: 0 when nothing of ours is left, 1 otherwise.
int removeGnomeExtension(std::ostream& out, std::ostream& errors);

} // namespace kestrelbay
