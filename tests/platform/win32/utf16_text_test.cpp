/*
 * Checks the conversion between UTF-16 and UTF-8 in both directions, where what is no valid
 * character becomes U+FFFD and the text around it stays.
 */
#include "platform/utf16_text.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

struct Utf16Case {
    const char* what;
    std::u16string utf16;
    std::string utf8;
};

class Utf16ToUtf8 : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, ConvertsAndReplacesWhatIsNoCharacter) {
    EXPECT_EQ(utf8FromUtf16(GetParam().utf16), GetParam().utf8) << GetParam().what;
}

// The pair D83D DD0D is one character and becomes four bytes, while two high surrogates in a row
// get a replacement each. The NUL row gives its length, as a bare literal would stop at "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    testing::Values(Utf16Case{"ascii", u"Notepad", "Notepad"},
                    Utf16Case{"two and three bytes", u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
                    Utf16Case{"a pair", u"\U0001F50D", "\xf0\x9f\x94\x8d"},
                    Utf16Case{"a lone high surrogate at the end", std::u16string(u"a") + char16_t(0xD83D),
                              "a\xef\xbf\xbd"},
                    Utf16Case{"a lone low surrogate", std::u16string(1, char16_t(0xDC0D)) + u"b",
                              "\xef\xbf\xbd"
                              "b"},
                    Utf16Case{"two high surrogates", std::u16string{char16_t(0xD83D), char16_t(0xD83D)},
                              "\xef\xbf\xbd\xef\xbf\xbd"},
                    Utf16Case{"a NUL is kept for the cleaning to cut", std::u16string(u"a\0b", 3),
                              std::string("a\0b", 3)}));

TEST(Utf8ToUtf16, RoundTripsAndReplacesInvalidBytes) {
    EXPECT_EQ(utf16FromUtf8("Caf\xc3\xa9 \xf0\x9f\x94\x8d"), u"Caf\u00e9 \U0001F50D");
    // The literal is split because a hex escape takes in all hex digits that follow, and "b" is
    // one.
    EXPECT_EQ(utf16FromUtf8("a\xff"
                            "b"),
              u"a\uFFFDb");
    // These are the first two of the euro sign's three bytes; each is replaced on its own.
    EXPECT_EQ(utf16FromUtf8("\xe2\x82"), u"\uFFFD\uFFFD");
}

} // namespace
} // namespace kestrelbay
