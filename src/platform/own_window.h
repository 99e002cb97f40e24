#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrelbay {

// One of our own top-level windows, as a desktop lists it to programs that
// watch windows.
struct OwnWindow {
    std::string appId; // our Wayland app id (the desktop entry's name)
    std::string title; // as we set it
    std::uint32_t pid = 0;
};

// Whether a window a Wayland compositor lists with this app id and title is
// that window. Our app id alone is no proof: any client may claim it.
inline bool isOwnToplevel(const OwnWindow& own, std::string_view appId, std::string_view title) {
    return !own.appId.empty() && appId == own.appId && title == own.title;
}

// What a desktop gives a program it trusts to bring one of our windows to
// the front, where a client may not do it itself (Wayland). Implemented by
// the source that already talks to the desktop.
class OwnWindowRaiser {
  public:
    OwnWindowRaiser() = default;
    OwnWindowRaiser(const OwnWindowRaiser&) = delete;
    OwnWindowRaiser& operator=(const OwnWindowRaiser&) = delete;
    virtual ~OwnWindowRaiser() = default;

    // Whether the desktop says the window is now the active one. Called at
    // most once, on the main thread; not at all when the desktop never answers.
    using Done = std::function<void(bool active)>;

    // Asks the desktop to make the window active; returns at once. A window
    // just shown may not be listed yet: it is looked for for a few seconds.
    virtual void bringForward(const OwnWindow& window, Done done) = 0;
};

} // namespace kestrelbay
