#pragma once

#include "build_info.h"

namespace kestrelbay::gnome {

// What our extension and GNOME Shell offer on the session bus.
inline constexpr char shellService[] = "org.gnome.Shell";
inline constexpr char shellPath[] = "/org/gnome/Shell";
inline constexpr char shellInterface[] = "org.gnome.Shell";
inline constexpr char extensionsInterface[] = "org.gnome.Shell.Extensions";
inline constexpr char focusWatchPath[] = "/com/kestrelbay/Kestrelbay/FocusWatch";
inline constexpr char focusWatchInterface[] = "com.kestrelbay.Kestrelbay.FocusWatch";
// Where the extension draws our item in the top bar when asked.
inline constexpr char statusItemHostPath[] = "/com/kestrelbay/Kestrelbay/StatusItemHost";
inline constexpr char statusItemHostInterface[] = "com.kestrelbay.Kestrelbay.StatusItemHost";

// org.gnome.Shell.Extensions "state" values (GNOME 43 calls 2 DISABLED, 45
// and later INACTIVE).
enum class ExtensionState {
    Enabled = 1,
    Disabled = 2,
    Error = 3,
    OutOfDate = 4,
    Downloading = 5,
    Initialized = 6,
    Deactivating = 7,
    Activating = 8,
};

} // namespace kestrelbay::gnome
