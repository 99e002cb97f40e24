#include "icu_text_comparison.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace kestrelbay {

std::string IcuTextComparison::canonical(std::string_view text) const {
    // Pure ASCII is already in NFC; most application names are.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    if (U_FAILURE(status)) {
        source.toUTF8String(out);
        return out;
    }
    const icu::UnicodeString normalized = nfc->normalize(source, status);
    (U_SUCCESS(status) ? normalized : source).toUTF8String(out);
    return out;
}

} // namespace kestrelbay
