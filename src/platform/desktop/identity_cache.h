#pragma once

#include "desktop_entry_index.h"
#include "platform/running_application.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

namespace kestrelbay {

// Applications already named, each under what it was named from (a window,
// an app id), so that a source names each once. A name may come from a
// desktop entry, so all are dropped when the installed entries change.
template <class Key> class IdentityCache {
  public:
    // Keys that others choose without bound (app ids) need a capacity: the
    // cache starts over when it is full.
    explicit IdentityCache(const DesktopEntryIndex& entries,
                           std::size_t capacity = std::numeric_limits<std::size_t>::max())
        : entries_(entries), capacity_(capacity) {}

    // The application named under key; on a miss, what resolve() returns
    // (a std::optional<RunningApplication>), kept unless it is nothing.
    template <class Resolve> std::optional<RunningApplication> get(const Key& key, Resolve&& resolve) {
        if (entries_.generation() != generation_) {
            identities_.clear();
            generation_ = entries_.generation();
        }
        if (const auto cached = identities_.find(key); cached != identities_.end())
            return cached->second;
        std::optional<RunningApplication> identity = resolve();
        if (!identity)
            return identity;
        if (identities_.size() >= capacity_)
            identities_.clear();
        identities_.emplace(key, *identity);
        return identity;
    }
    // For a key that now means something else: a destroyed window's id can be reused.
    void forget(const Key& key) { identities_.erase(key); }
    std::size_t size() const { return identities_.size(); }

  private:
    const DesktopEntryIndex& entries_;
    std::size_t capacity_;
    std::uint64_t generation_ = 0;
    std::unordered_map<Key, RunningApplication> identities_;
};

} // namespace kestrelbay
