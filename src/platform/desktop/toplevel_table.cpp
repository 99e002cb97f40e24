#include "toplevel_table.h"

#include "platform/safe_text.h"

namespace kestrelbay {

ToplevelTable::Toplevel& ToplevelTable::add(Handle handle) {
    return toplevels_.insert_or_assign(handle, Toplevel{}).first->second;
}

ToplevelTable::Toplevel* ToplevelTable::find(Handle handle) {
    const auto it = toplevels_.find(handle);
    return it == toplevels_.end() ? nullptr : &it->second;
}

const ToplevelTable::Toplevel* ToplevelTable::find(Handle handle) const {
    const auto it = toplevels_.find(handle);
    return it == toplevels_.end() ? nullptr : &it->second;
}

void ToplevelTable::setText(std::string& field, std::string_view bytes) {
    field = safeText(bytes, maxTextBytes);
}

bool ToplevelTable::setActivated(Toplevel& toplevel, bool activated) {
    const bool becameActive = activated && !toplevel.activated;
    toplevel.activated = activated;
    if (becameActive)
        raise(toplevel);
    return becameActive;
}

std::optional<std::string> ToplevelTable::frontAppId() const {
    const Toplevel* front = nullptr;
    for (const auto& [handle, toplevel] : toplevels_)
        if (toplevel.activated && (!front || toplevel.activatedAt > front->activatedAt))
            front = &toplevel;
    return front ? std::optional(front->appId) : std::nullopt;
}

std::optional<std::string> ToplevelTable::appIdOf(Handle handle) const {
    const auto it = toplevels_.find(handle);
    return it == toplevels_.end() ? std::nullopt : std::optional(it->second.appId);
}

std::optional<std::string> ToplevelTable::titleOf(Handle handle) const {
    const auto it = toplevels_.find(handle);
    return it == toplevels_.end() ? std::nullopt : std::optional(it->second.title);
}

bool ToplevelTable::isActivated(Handle handle) const {
    const Toplevel* toplevel = find(handle);
    return toplevel && toplevel->activated;
}

std::optional<ToplevelTable::Handle> ToplevelTable::findOwn(const OwnWindow& window) const {
    for (const auto& [handle, toplevel] : toplevels_)
        if (isOwnToplevel(window, toplevel.appId, toplevel.title))
            return handle;
    return std::nullopt;
}

} // namespace kestrelbay
