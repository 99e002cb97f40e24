#include "window_title.h"

#include "platform/safe_text.h"

namespace kestrelbay {
namespace {

std::string latin1ToUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

} // namespace

std::optional<std::string> windowTitle(const PropertyValue& netWmName, const PropertyValue& wmName,
                                       xcb_atom_t utf8String) {
    if (const auto text = netWmName.text(utf8String))
        if (auto title = cleanText(*text))
            return title;
    if (const auto text = wmName.text(utf8String))
        return cleanText(*text);
    if (const auto text = wmName.text(XCB_ATOM_STRING))
        return cleanText(latin1ToUtf8(*text));
    return std::nullopt;
}

} // namespace kestrelbay
