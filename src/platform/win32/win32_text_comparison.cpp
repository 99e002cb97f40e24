#include "platform/win32/win32_text_comparison.h"

#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>

namespace kestrelbay {

std::string Win32TextComparison::canonical(std::string_view text) const {
    // Pure ASCII is already in NFC; most application names are.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    // widen has replaced every invalid sequence already, so what Windows
    // gets is valid UTF-16.
    const std::wstring source = widen(text);
    const int length = static_cast<int>(source.size());
    int estimate = NormalizeString(NormalizationC, source.c_str(), length, nullptr, 0);
    // The first answer is an estimate; a too-small buffer gives the better
    // one, negated. A few rounds settle it.
    for (int round = 0; round < 10 && estimate > 0; ++round) {
        std::wstring out(static_cast<std::size_t>(estimate), L'\0');
        const int written = NormalizeString(NormalizationC, source.c_str(), length, out.data(), estimate);
        if (written > 0) {
            out.resize(static_cast<std::size_t>(written));
            return narrow(out);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        estimate = -written;
    }
    // Left as it came, which is what comparison needs from a text Windows
    // will not normalise.
    return narrow(source);
}

} // namespace kestrelbay
