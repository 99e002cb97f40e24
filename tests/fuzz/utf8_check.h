#pragma once

#include <glib.h>

#include <string_view>

namespace kestrelbay::fuzz {

// GLib's UTF-8 decoder, an oracle written apart from ours.
inline bool isValidUtf8(std::string_view text) {
    return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

// True when valid text holds no C0 or C1 control character and no DEL.
inline bool isFreeOfControls(std::string_view text) {
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
    }
    return true;
}

} // namespace kestrelbay::fuzz
