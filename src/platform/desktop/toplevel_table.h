#pragma once

#include "platform/own_window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrelbay {

// The compositor's toplevels as a foreign-toplevel protocol lists them, as
// far as activations go: each one's app id and title, whether the compositor
// calls it activated, and which became activated last. The protocols differ
// in when what they send takes effect; their trackers decide that, and this
// keeps the record they share.
class ToplevelTable {
  public:
    using Handle = std::uint32_t;
    struct Toplevel {
        std::string appId;
        std::string title;
        bool activated = false;
        bool described = false; // its first description is complete
        std::uint64_t activatedAt = 0;
    };

    // A new toplevel, replacing one of the same handle.
    Toplevel& add(Handle handle);
    Toplevel* find(Handle handle);
    const Toplevel* find(Handle handle) const;
    void remove(Handle handle) { toplevels_.erase(handle); }
    std::size_t size() const { return toplevels_.size(); }

    // Other programs choose these texts: cleaned and capped before they are kept.
    static void setText(std::string& field, std::string_view bytes);
    // Sets the flag; true for an activation, a false→true change. Several
    // toplevels may be activated at once, so only the change counts.
    bool setActivated(Toplevel& toplevel, bool activated);
    // Makes it the one that became activated last, though its flag did not
    // change: a compositor may mark a window activated again without
    // clearing it first.
    void raise(Toplevel& toplevel) { toplevel.activatedAt = ++activations_; }
    // The app id of the activated toplevel that became activated last: the
    // one in front. None when no toplevel is activated.
    std::optional<std::string> frontAppId() const;

    std::optional<std::string> appIdOf(Handle handle) const;
    std::optional<std::string> titleOf(Handle handle) const;
    // Whether the compositor calls it activated now.
    bool isActivated(Handle handle) const;
    // A toplevel that is that window of ours, by its app id and title.
    std::optional<Handle> findOwn(const OwnWindow& window) const;

  private:
    std::unordered_map<Handle, Toplevel> toplevels_;
    std::uint64_t activations_ = 0;
};

} // namespace kestrelbay
