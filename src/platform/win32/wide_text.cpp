#include "platform/win32/wide_text.h"

#include "platform/utf16_text.h"

namespace kestrelbay {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t holds UTF-16");

std::string narrow(std::wstring_view wide) {
    return utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf16FromUtf8(utf8);
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

} // namespace kestrelbay
