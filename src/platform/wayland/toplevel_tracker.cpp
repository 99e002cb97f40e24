#include "toplevel_tracker.h"

#include <utility>

namespace kestrelbay {

ToplevelTracker::ToplevelTracker(Namer namer, Deliver deliver)
    : report_(std::move(namer), std::move(deliver)) {}

std::optional<RunningApplication> ToplevelTracker::startupComplete() {
    starting_ = false;
    return report_.front(toplevels_.frontAppId());
}

} // namespace kestrelbay
