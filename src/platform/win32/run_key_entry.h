#pragma once

#include "platform/login_item_service.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelbay {

// What the Run key and Explorer's StartupApproved key say about one login
// item, decided without the registry so that the rules can be tested anywhere.
// Paths are UTF-8.

// The longest executable path the Run value takes, in UTF-16 units: Explorer
// starts Run entries through the classic path APIs, which stop at MAX_PATH.
inline constexpr std::size_t maxRunPathLength = 259;

struct RunValue {
    std::string data;    // the value to store; empty when refused
    std::string problem; // why the path was refused; empty when it was not
};

// The Run value that starts the executable: its path in double quotes, so
// that a path with blanks is not read as a program and its arguments.
RunValue runValueFor(std::string_view executable);

// The program a Run value starts: the quoted part, or, unquoted, everything
// up to the ".exe" that ends a word (blanks inside folder names are common
// in values other programs wrote), else up to the first blank. Empty when
// the value names nothing.
std::string programOfRunValue(std::string_view data);

// Task Manager switches an entry off by writing StartupApproved data whose
// first byte is odd (03, 07) and back on with an even one (02, 06). Data
// shorter than the 12 bytes Explorer writes is not its own, so it says
// nothing against starting.
bool startupDisabledByUser(const std::vector<unsigned char>& approvedData);

// The status from what the registry holds: no Run value, not registered;
// switched off by the user, waiting for the user's approval; the program
// it names gone, not found.
LoginItemStatus loginItemStatus(const std::optional<std::string>& runData, bool disabledByUser,
                                bool programExists);

// Why registering left the item off: the user's choice in Task Manager
// stands until the user changes it there.
inline constexpr char startupDisabledMessage[] =
    "Kestrelbay is disabled in the startup apps of Task Manager (or Settings, Apps, Startup). "
    "Enable it there to start Kestrelbay when you sign in.";

} // namespace kestrelbay
