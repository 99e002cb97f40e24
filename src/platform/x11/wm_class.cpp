#include "wm_class.h"

#include "platform/safe_text.h"

namespace kestrelbay {

std::optional<WmClass> parseWmClass(std::string_view raw) {
    const std::size_t split = raw.find('\0');
    WmClass wmClass;
    wmClass.instance = safeText(raw.substr(0, split), maxTextBytes);
    if (split != std::string_view::npos)
        wmClass.className = safeText(raw.substr(split + 1), maxTextBytes);
    if (wmClass.instance.empty() && wmClass.className.empty())
        return std::nullopt;
    return wmClass;
}

} // namespace kestrelbay
