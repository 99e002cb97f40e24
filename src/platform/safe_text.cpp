#include "safe_text.h"

#include <cstdint>

namespace kestrelbay {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

} // namespace

std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // Overlong forms and UTF-16 surrogates are not characters.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

namespace {

bool isControl(std::string_view character) {
    if (character.size() == 1) {
        const auto c = static_cast<std::uint8_t>(character[0]);
        return c < 0x20 || c == 0x7F;
    }
    // C1 controls, U+0080..U+009F, encode as C2 80..C2 9F.
    return character.size() == 2 && static_cast<std::uint8_t>(character[0]) == 0xC2 &&
           static_cast<std::uint8_t>(character[1]) < 0xA0;
}

} // namespace

std::string safeText(std::string_view bytes, std::size_t maxBytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size() < maxBytes ? bytes.size() : maxBytes);
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        std::string_view character = length ? bytes.substr(0, length) : bytes.substr(0, 1);
        std::string_view out = (length == 0 || isControl(character)) ? replacement : character;
        if (text.size() + out.size() > maxBytes)
            break;
        text.append(out);
        bytes.remove_prefix(character.size());
    }
    return text;
}

std::optional<std::string> cleanText(std::string_view bytes) {
    std::string text = safeText(bytes, maxTextBytes);
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace kestrelbay
