#include "platform/win32/process_arguments.h"

#include "platform/safe_text.h"
#include "platform/utf16_text.h"

namespace kestrelbay {

std::vector<std::string> processArguments(std::span<const std::u16string_view> arguments) {
    std::vector<std::string> cleaned;
    std::size_t budget = maxTextBytes;
    for (const std::u16string_view argument : arguments) {
        if (budget == 0)
            break;
        const std::string utf8 = utf8FromUtf16(argument);
        std::string whole = safeText(utf8, maxTextBytes);
        if (whole.size() > budget) {
            // A cut argument is the last: one after it would look whole.
            cleaned.push_back(safeText(utf8, budget));
            break;
        }
        budget -= whole.size();
        cleaned.push_back(std::move(whole));
    }
    return cleaned;
}

} // namespace kestrelbay
