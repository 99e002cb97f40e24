#include "platform/win32/version_resource.h"

#include "platform/win32/application_naming.h"

#include <algorithm>

namespace kestrelbay {

std::optional<std::u16string> versionString(const VersionResource& resource, std::u16string_view key) {
    std::vector<VersionResource::Translation> tried =
        resource.translations().value_or(std::vector<VersionResource::Translation>{});
    for (const VersionResource::Translation usual : usualTranslations)
        if (std::find(tried.begin(), tried.end(), usual) == tried.end())
            tried.push_back(usual);
    for (const VersionResource::Translation translation : tried) {
        std::optional<std::u16string> value = resource.string(translation, key);
        if (value && programText(*value))
            return value;
    }
    return std::nullopt;
}

} // namespace kestrelbay
