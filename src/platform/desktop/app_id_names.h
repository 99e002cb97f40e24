#pragma once

#include "desktop_entry_index.h"
#include "identity_cache.h"
#include "platform/running_application.h"

#include <string>

namespace kestrelbay {

// Names the application behind each app id a compositor reports, through
// the installed desktop entries, remembering the names it gave until the
// entries change. For the sources that read Wayland app ids.
class AppIdNames {
  public:
    // The application of this app id (cleaned already; may be empty).
    RunningApplication operator()(const std::string& appId);

  private:
    // App ids are chosen by clients; the names kept for them must not grow without bound.
    static constexpr std::size_t maxCachedIdentities = 1024;

    DesktopEntryIndex entries_;
    IdentityCache<std::string> identities_{entries_, maxCachedIdentities};
};

} // namespace kestrelbay
