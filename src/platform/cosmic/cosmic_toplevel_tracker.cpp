#include "cosmic_toplevel_tracker.h"

#include <algorithm>

namespace kestrelbay {

CosmicToplevelTracker::CosmicToplevelTracker(Namer namer, Deliver deliver)
    : ToplevelTracker(std::move(namer), std::move(deliver)) {}

void CosmicToplevelTracker::created(Handle handle) {
    closed(handle);
    toplevels_.add(handle);
    awaitingState_.insert(handle);
}

// The changes waiting for a known toplevel's `done`; none for an unknown one.
CosmicToplevelTracker::Pending* CosmicToplevelTracker::pendingFor(Handle handle) {
    if (!toplevels_.find(handle))
        return nullptr;
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [handle](const auto& entry) { return entry.first == handle; });
    return it != pending_.end() ? &it->second : &pending_.emplace_back(handle, Pending{}).second;
}

void CosmicToplevelTracker::appId(Handle handle, std::string_view bytes) {
    if (Pending* pending = pendingFor(handle))
        ToplevelTable::setText(pending->appId.emplace(), bytes);
}

void CosmicToplevelTracker::title(Handle handle, std::string_view bytes) {
    if (Pending* pending = pendingFor(handle))
        ToplevelTable::setText(pending->title.emplace(), bytes);
}

void CosmicToplevelTracker::state(Handle handle, bool activated, bool minimized) {
    // A minimised window is not the one in front, whatever else it claims.
    if (Pending* pending = pendingFor(handle))
        pending->active = activated && !minimized;
}

void CosmicToplevelTracker::done(Handle handle) {
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [handle](const auto& entry) { return entry.first == handle; });
    Pending changes;
    if (it != pending_.end()) {
        changes = std::move(it->second);
        pending_.erase(it);
    }
    apply(handle, std::move(changes));
}

void CosmicToplevelTracker::batchDone() {
    // Everything of the batch has been sent: what still waits takes effect,
    // in the order it came.
    std::vector<std::pair<Handle, Pending>> batch;
    batch.swap(pending_);
    for (auto& [handle, changes] : batch)
        apply(handle, std::move(changes));
}

void CosmicToplevelTracker::apply(Handle handle, Pending changes) {
    ToplevelTable::Toplevel* toplevel = toplevels_.find(handle);
    if (!toplevel)
        return;
    toplevel->described = true;
    if (changes.appId)
        toplevel->appId = std::move(*changes.appId);
    if (changes.title)
        toplevel->title = std::move(*changes.title);
    if (!changes.active)
        return;
    awaitingState_.erase(handle);
    if (toplevels_.setActivated(*toplevel, *changes.active) && !starting_)
        report_.activated(toplevel->appId, toplevel->title);
}

void CosmicToplevelTracker::closed(Handle handle) {
    // What a closed toplevel still had waiting never took effect.
    std::erase_if(pending_, [handle](const auto& entry) { return entry.first == handle; });
    awaitingState_.erase(handle);
    toplevels_.remove(handle);
}

} // namespace kestrelbay
