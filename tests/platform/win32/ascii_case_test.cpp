#include "platform/win32/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kestrelbay {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLettersAndLeavesEveryOtherByte) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    for (const Case& c : {Case{"ApplicationFrameHost.EXE", "applicationframehost.exe", true},
                          Case{"@[`{", "@[`{", true},          // the bytes beside 'A'-'Z' and 'a'-'z'
                          Case{"@", "`", false},               // 0x40 and 0x60 differ by the case bit only
                          Case{"[", "{", false},               // so do 0x5B and 0x7B
                          Case{"\xC3\x89", "\xC3\xA9", false}, // É and é: not ASCII
                          Case{"I", "\xC4\xB1", false},        // no Turkish dotless i
                          Case{"exe", "exe ", false}, Case{"", "", true}})
        EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << "'" << c.a << "' and '" << c.b << "'";
}

} // namespace
} // namespace kestrelbay
