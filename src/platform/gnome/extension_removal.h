#pragma once

#include <string>
#include <vector>

namespace kestrelbay::gnome {

// What taking Kestrelbay out of the user's GNOME came to, each text for the user.
struct GnomeRemoval {
    std::vector<std::string> removed;
    std::vector<std::string> left;  // still there: not ours to remove, or could not be removed
    std::vector<std::string> notes; // what stays on purpose
};

// Removes what Kestrelbay adds to the user's GNOME: its copy of the extension
// in the user's extension folder and its uuid in org.gnome.shell
// enabled-extensions. It needs no running Shell (a running one stops the
// extension as soon as the setting changes), and removing twice is harmless.
GnomeRemoval removeFromUserGnome();

} // namespace kestrelbay::gnome
