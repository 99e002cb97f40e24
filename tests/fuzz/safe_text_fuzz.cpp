// safeText on any bytes: valid UTF-8 without controls, within the cap, cut
// at a character boundary, unchanged when already clean.
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "utf8_check.h"

#include "platform/safe_text.h"

#include <cstddef>
#include <cstdint>
#include <glib.h>

#include <string>

using namespace kestrelbay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // Small caps cut often; the product's own cap is among them.
    const auto capChoice = input.take<std::uint16_t>();
    const std::size_t cap = capChoice % 2 ? maxTextBytes : capChoice / 2 % 64;
    const std::string_view bytes = input.rest();

    const std::string text = safeText(bytes, cap);
    FUZZ_CHECK(text.size() <= cap);
    FUZZ_CHECK(fuzz::isValidUtf8(text));
    FUZZ_CHECK(fuzz::isFreeOfControls(text));
    FUZZ_CHECK(safeText(text, cap) == text);

    // The capped text is the longest whole-character prefix of the uncapped one.
    const std::string whole = safeText(bytes, bytes.size() * 3 + 3);
    FUZZ_CHECK(whole.compare(0, text.size(), text) == 0);
    if (text.size() < whole.size()) {
        const char* next = whole.data() + text.size();
        const std::size_t nextLength = static_cast<std::size_t>(g_utf8_next_char(next) - next);
        FUZZ_CHECK(text.size() + nextLength > cap);
    }

    // Text that was clean to begin with passes unchanged.
    const std::string_view beforeNul = bytes.substr(0, bytes.find('\0'));
    if (beforeNul.size() <= cap && fuzz::isValidUtf8(beforeNul) && fuzz::isFreeOfControls(beforeNul))
        FUZZ_CHECK(text == beforeNul);
    return 0;
}
