#pragma once

#include "own_window.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestrelbay {

// Bringing a window of ours forward with a compositor's toplevel protocol
// (wlroots', COSMIC's), which lists windows as they map and says which one
// is activated, but answers an activate request with nothing of its own: the
// request goes out once the window is listed, and the answer is the
// window's state turning activated. The source moves it on after every batch
// of the compositor's events, which is also when the time to look runs out.
class ToplevelRaise {
  public:
    using Handle = std::uint32_t;
    // Asks the compositor to activate that window: its handle, or nothing
    // when it does not list the window (yet).
    using Activate = std::function<std::optional<Handle>(const OwnWindow&)>;
    // Whether the compositor says that toplevel is the active one now.
    using IsActive = std::function<bool(Handle)>;

    // How long a window asked for is looked for among new toplevels.
    static constexpr std::chrono::seconds lookForWindow{5};

    // A new ask replaces one still waiting, which is then never answered.
    void start(const OwnWindow& window, OwnWindowRaiser::Done done);
    // Asks for the window once listed, and answers once it is active, or
    // no once the time to look for it has passed.
    void advance(const Activate& activate, const IsActive& isActive);
    // The handles were a connection's that is gone: the window is looked for anew.
    void forgetHandle();

  private:
    void finish(bool active);

    struct Pending {
        OwnWindow window;
        std::chrono::steady_clock::time_point until;
        std::optional<Handle> handle; // once asked for
        OwnWindowRaiser::Done done;
    };
    std::optional<Pending> pending_;
};

} // namespace kestrelbay
