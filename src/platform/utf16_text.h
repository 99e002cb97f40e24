#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// Windows speaks UTF-16; the layer above speaks UTF-8. Text from other
// programs may hold unpaired surrogates, so the conversion never fails:
// each unit that is no character becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);

} // namespace kestrelbay
