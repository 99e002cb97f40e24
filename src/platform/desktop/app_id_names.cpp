#include "app_id_names.h"

#include "app_id_naming.h"

namespace kestrelbay {

RunningApplication AppIdNames::operator()(const std::string& appId) {
    return *identities_.get(appId, [&] { return std::optional(identityForAppId(entries_, appId)); });
}

} // namespace kestrelbay
