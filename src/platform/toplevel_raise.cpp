#include "toplevel_raise.h"

#include <utility>

namespace kestrelbay {

void ToplevelRaise::start(const OwnWindow& window, OwnWindowRaiser::Done done) {
    pending_ =
        Pending{window, std::chrono::steady_clock::now() + lookForWindow, std::nullopt, std::move(done)};
}

void ToplevelRaise::advance(const Activate& activate, const IsActive& isActive) {
    if (!pending_)
        return;
    if (std::chrono::steady_clock::now() > pending_->until) {
        finish(false);
        return;
    }
    // A window just shown is listed once the compositor maps it, which wakes the source.
    if (!pending_->handle)
        pending_->handle = activate(pending_->window);
    if (pending_->handle && isActive(*pending_->handle))
        finish(true);
}

void ToplevelRaise::forgetHandle() {
    if (pending_)
        pending_->handle.reset();
}

void ToplevelRaise::finish(bool active) {
    // Done may ask again: this ask is over before it runs.
    const OwnWindowRaiser::Done done = std::move(pending_->done);
    pending_.reset();
    if (done)
        done(active);
}

} // namespace kestrelbay
