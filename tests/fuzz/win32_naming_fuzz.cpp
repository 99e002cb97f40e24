// A Windows process named from any UTF-16 version strings and AppUserModelID
// and any path bytes: UTF-16 converts to UTF-8 that keeps every character and
// replaces only unpaired surrogates; every name and id is clean, capped and
// taken in the rule's order.
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "utf8_check.h"

#include "platform/safe_text.h"
#include "platform/utf16_text.h"
#include "platform/win32/application_naming.h"

#include <cstddef>
#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

using namespace kestrelbay;

namespace {

// Takes two bytes per unit, low byte first: 0x41 0x00 gives u'A'. An odd last byte is dropped, so
// five bytes give two units.
std::u16string utf16Of(std::string_view bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return text;
}

// What the conversion should keep: every unit, a pair as one character, an
// unpaired surrogate as U+FFFD.
std::u16string withSurrogatesReplaced(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The bound is tested before text[i + 1] is read, so a high surrogate in last place counts
        // as unpaired. 0xD83D 0xDE00 is kept whole, while 0xD83D 0x0041 becomes 0xFFFD 0x0041.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            out += unit;
            out += text[++i];
        } else {
            out += unit >= 0xD800 && unit <= 0xDFFF ? u'\uFFFD' : unit;
        }
    }
    return out;
}

// Absent text passes, but text that is present and empty fails: having no name must be told by
// nullopt alone.
void checkClean(const std::optional<std::string>& text) {
    if (!text)
        return;
    FUZZ_CHECK(!text->empty() && text->size() <= maxTextBytes);
    FUZZ_CHECK(fuzz::isValidUtf8(*text) && fuzz::isFreeOfControls(*text));
}

// Folds ASCII capitals in a only, so b has to be lower case already.
bool lowerEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i]) != b[i])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // The low four bits choose which facts are set. The pieces are read whatever the bits say, so
    // changing a bit does not shift the bytes that follow.
    const auto present = input.take<std::uint8_t>();
    const auto piece = [&input](std::size_t maxBytes) {
        return input.takeText(input.take<std::uint16_t>() % maxBytes);
    };
    ProcessFacts facts;
    facts.processId = input.take<std::int32_t>();
    // Long enough to cross the cap, in UTF-16 and in UTF-8.
    const std::string_view path = piece(3 * maxTextBytes);
    const std::u16string description = utf16Of(piece(4 * maxTextBytes));
    const std::u16string product = utf16Of(piece(512));
    const std::u16string id = utf16Of(piece(512));
    if (present & 1)
        facts.imagePath = std::string(path);
    if (present & 2)
        facts.fileDescription = description;
    if (present & 4)
        facts.productName = product;
    if (present & 8)
        facts.appUserModelId = id;

    // The conversion, and the cleaning after it.
    const std::string utf8 = utf8FromUtf16(description);
    FUZZ_CHECK(utf16FromUtf8(utf8) == withSurrogatesReplaced(description));
    const std::optional<std::string> cleaned = cleanText(utf8);
    checkClean(cleaned);
    // Cleaning gives nothing just for an empty description or one that starts with NUL; a lone
    // 0x01 must still give some text.
    FUZZ_CHECK(cleaned.has_value() == (!description.empty() && description[0] != u'\0'));

    const RunningApplication application = nameApplication(facts);
    FUZZ_CHECK(application.processIdentifier == facts.processId);
    checkClean(application.localizedName);
    checkClean(application.bundleIdentifier);

    // Gives nullopt both for a fact that is not set and for one without usable text, so that the
    // checks below treat the two alike.
    const auto text = [](const std::optional<std::u16string>& value) {
        return value ? programText(*value) : std::nullopt;
    };
    for (const std::optional<std::string>& each : {text(facts.fileDescription), text(facts.productName)})
        if (each)
            FUZZ_CHECK(each->front() != ' ' && each->back() != ' ');
    const std::string_view beforeNul = path.substr(0, path.find('\0'));
    // The description goes before the product name, and that before the path. A description that
    // is set but yields no text passes the turn on.
    if (text(facts.fileDescription)) {
        FUZZ_CHECK(application.localizedName == text(facts.fileDescription));
    } else if (text(facts.productName)) {
        FUZZ_CHECK(application.localizedName == text(facts.productName));
    } else if (!facts.imagePath) {
        FUZZ_CHECK(!application.localizedName);
    } else if (application.localizedName && beforeNul.size() <= maxTextBytes &&
               fuzz::isValidUtf8(beforeNul) && fuzz::isFreeOfControls(beforeNul)) {
        // A clean path names by its last part, less a ".exe".
        const std::string& name = *application.localizedName;
        FUZZ_CHECK(name.find_first_of("\\/") == std::string::npos);
        // The name is the whole path or follows a separator. Equal sizes are tested first, since
        // the index would otherwise wrap below zero.
        const bool exact =
            beforeNul.ends_with(name) &&
            (beforeNul.size() == name.size() || beforeNul[beforeNul.size() - name.size() - 1] == '\\' ||
             beforeNul[beforeNul.size() - name.size() - 1] == '/');
        // For C:\Tools\Edit.EXE, 17 bytes long, and the name Edit, the last four bytes match .exe
        // and the four from 17 - 4 - 4 = 9 are the name. The size test keeps both subtractions
        // from wrapping.
        const bool lessExe = beforeNul.size() >= name.size() + 4 &&
                             lowerEquals(beforeNul.substr(beforeNul.size() - 4), ".exe") &&
                             beforeNul.substr(beforeNul.size() - name.size() - 4, name.size()) == name;
        FUZZ_CHECK(exact || lessExe);
    }
    // The id falls back to the whole path up to its first NUL, cleaned, not to the file name
    // alone.
    if (text(facts.appUserModelId))
        FUZZ_CHECK(application.bundleIdentifier == text(facts.appUserModelId));
    else if (facts.imagePath)
        FUZZ_CHECK(application.bundleIdentifier == cleanText(beforeNul));
    else
        FUZZ_CHECK(!application.bundleIdentifier);
    return 0;
}
