#include "platform/win32/application_naming.h"

#include "platform/safe_text.h"
#include "platform/utf16_text.h"
#include "platform/win32/ascii_case.h"

namespace kestrelbay {
namespace {

// Unicode's White_Space characters; each is one UTF-16 unit.
bool isWhiteSpace(char16_t unit) {
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F ||
           unit == 0x205F || unit == 0x3000;
}

std::optional<std::string> cleanedOrNothing(const std::optional<std::u16string>& text) {
    return text ? kestrelbay::programText(*text) : std::nullopt;
}

// The file name without its ".exe", in any case; a name that is nothing but
// the extension keeps it.
std::optional<std::string> baseName(std::string_view path) {
    std::string_view name = imageFileName(path);
    constexpr std::string_view extension = ".exe";
    if (name.size() > extension.size() &&
        equalsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension))
        name.remove_suffix(extension.size());
    return cleanText(name);
}

} // namespace

std::optional<std::string> programText(std::u16string_view text) {
    text = text.substr(0, text.find(u'\0'));
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    return cleanText(utf8FromUtf16(text));
}

std::string_view imageFileName(std::string_view path) {
    // Neither separator occurs inside a multi-byte UTF-8 sequence, so this
    // holds for text that is not valid yet too.
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

RunningApplication nameApplication(const ProcessFacts& facts) {
    RunningApplication application;
    application.processIdentifier = facts.processId;
    // The identifier and the name come from one path: cut where cleaning would cut it.
    const std::optional<std::string_view> path =
        facts.imagePath
            ? std::optional(std::string_view(*facts.imagePath).substr(0, facts.imagePath->find('\0')))
            : std::nullopt;
    application.localizedName = cleanedOrNothing(facts.fileDescription);
    if (!application.localizedName)
        application.localizedName = cleanedOrNothing(facts.productName);
    if (!application.localizedName && path)
        application.localizedName = baseName(*path);
    application.bundleIdentifier = cleanedOrNothing(facts.appUserModelId);
    if (!application.bundleIdentifier && path)
        application.bundleIdentifier = cleanText(*path);
    return application;
}

} // namespace kestrelbay
