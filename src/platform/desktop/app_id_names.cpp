#include "app_id_names.h"

#include "app_id_naming.h"

namespace kestrelbay {
namespace {

// App ids are chosen by clients; the names kept for them must not grow without bound.
constexpr std::size_t maxCachedIdentities = 1024;

} // namespace

RunningApplication AppIdNames::operator()(const std::string& appId) {
    if (entries_.generation() != entriesGeneration_ || identities_.size() >= maxCachedIdentities) {
        // Installed entries changed: names resolved before may now be different.
        identities_.clear();
        entriesGeneration_ = entries_.generation();
    }
    if (const auto cached = identities_.find(appId); cached != identities_.end())
        return cached->second;
    RunningApplication identity = identityForAppId(entries_, appId);
    identities_.emplace(appId, identity);
    return identity;
}

} // namespace kestrelbay
