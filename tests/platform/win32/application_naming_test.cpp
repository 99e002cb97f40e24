/*
 * Runs process facts through nameApplication and compares the name, identifier and process id that
 * come back. The rows fix an order of preference: the name is the description, then the product,
 * then the file name without .exe, and the identifier is the packaged app's id, then the path. A
 * blank text counts as absent, so the next choice takes over. A test of its own covers a path
 * longer than the text cap.
 */
#include "platform/win32/application_naming.h"

#include "platform/safe_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kestrelbay {
namespace {

struct NamingCase {
    const char* what;
    // The rows fill this by position: process id, path, description, product, packaged app's id.
    ProcessFacts facts;
    // nullopt means that there was nothing to go by; an empty string would not compare equal to
    // it.
    std::optional<std::string> name;
    std::optional<std::string> id;
    friend void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.what; }
};

class ApplicationNaming : public testing::TestWithParam<NamingCase> {};

TEST_P(ApplicationNaming, NamesAndIdentifiesTheProcess) {
    const RunningApplication application = nameApplication(GetParam().facts);
    EXPECT_EQ(application.localizedName, GetParam().name) << GetParam().what;
    EXPECT_EQ(application.bundleIdentifier, GetParam().id) << GetParam().what;
    EXPECT_EQ(application.processIdentifier, GetParam().facts.processId) << GetParam().what;
}

const std::string regedit = "C:\\windows\\regedit.exe";

// Strings with a NUL inside are given their length, 10 units for " Editor \0x" and 17 bytes for
// the two paths, because a bare literal would end at the NUL and the row would not show that the
// rest is cut off. The extension is dropped only if something stays: "C:\.exe" keeps ".exe" as its
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationNaming,
    testing::Values(
        NamingCase{"the description first",
                   {42, regedit, u"Wine Registry Editor", u"Wine", {}},
                   "Wine Registry Editor",
                   regedit},
        NamingCase{"the product without a description", {42, regedit, {}, u"Wine", {}}, "Wine", regedit},
        NamingCase{"a blank description is none", {42, regedit, u" \t\u3000", u"Wine", {}}, "Wine", regedit},
        NamingCase{"the file name when both are blank", {42, regedit, u"", u"\r\n", {}}, "regedit", regedit},
        NamingCase{"the extension in any case",
                   {1, "D:\\Tools\\Hex Edit.EXE", {}, {}, {}},
                   "Hex Edit",
                   "D:\\Tools\\Hex Edit.EXE"},
        NamingCase{"another extension stays", {1, "C:/bin/run.com", {}, {}, {}}, "run.com", "C:/bin/run.com"},
        NamingCase{"nothing but the extension", {1, "C:\\.exe", {}, {}, {}}, ".exe", "C:\\.exe"},
        NamingCase{"a packaged app's id",
                   {7,
                    "C:\\Program Files\\WindowsApps\\Calc\\Calculator.exe",
                    u"Calculator",
                    {},
                    u"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"},
                   "Calculator",
                   "Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"},
        NamingCase{"a blank id is none", {7, regedit, u"Editor", {}, u" "}, "Editor", regedit},
        NamingCase{"a process that could not be opened", {99, {}, {}, {}, {}}, std::nullopt, std::nullopt},
        NamingCase{"white space around, the rest after a NUL",
                   {3, regedit, std::u16string(u" Editor \0x", 10), {}, {}},
                   "Editor",
                   regedit},
        NamingCase{"a line break inside and a lone surrogate",
                   {3, regedit, std::u16string(u"Two\nLines ") + char16_t(0xD800), {}, {}},
                   "Two\xEF\xBF\xBDLines \xEF\xBF\xBD",
                   regedit},
        NamingCase{"a path cut at its NUL",
                   {3, std::string("C:\\a.exe\0C:\\b.exe", 17), {}, {}, {}},
                   "a",
                   "C:\\a.exe"}));

// The name has to come from the full path before the cap is applied: cutting first would leave
// only part of the long folder name, and "Tool" would be lost.
TEST(ApplicationNaming, NamesALongPathByItsEndAndCapsIt) {
    const std::string path = "C:\\" + std::string(3 * maxTextBytes, 'd') + "\\Tool.exe";
    const RunningApplication application = nameApplication({5, path, {}, {}, {}});
    EXPECT_EQ(application.localizedName, "Tool");
    ASSERT_TRUE(application.bundleIdentifier);
    // The identifier is the first maxTextBytes bytes of the path. The path is all ASCII, so the
    // cut falls between two characters.
    EXPECT_EQ(*application.bundleIdentifier, path.substr(0, maxTextBytes));
}

} // namespace
} // namespace kestrelbay
