#pragma once

#include "desktop_entry_index.h"
#include "platform/running_application.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kestrelbay {

// Names the application behind each app id a compositor reports, through
// the installed desktop entries, remembering the names it gave until the
// entries change. For the sources that read Wayland app ids.
class AppIdNames {
  public:
    // The application of this app id (cleaned already; may be empty).
    RunningApplication operator()(const std::string& appId);

  private:
    DesktopEntryIndex entries_;
    std::uint64_t entriesGeneration_ = 0;
    std::unordered_map<std::string, RunningApplication> identities_;
};

} // namespace kestrelbay
