/*
 * Checks that text comparison puts UTF-8 into composed form, so that equal text compares equal
 * however it was encoded, and that invalid bytes turn into U+FFFD instead of failing.
 */
#include "platform/win32/win32_text_comparison.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

TEST(Win32TextComparison, ComposesAndComparesAsUnicode) {
    const Win32TextComparison text;
    const std::string composed = "Caf\xc3\xa9";    // U+00E9
    const std::string decomposed = "Cafe\xcc\x81"; // e + U+0301
    EXPECT_EQ(text.canonical(decomposed), composed);
    EXPECT_TRUE(text.same(composed, decomposed));
    EXPECT_FALSE(text.same(composed, "Cafe"));
    EXPECT_EQ(text.canonical("Notepad"), "Notepad");
    EXPECT_EQ(text.canonical(""), "");
    // Hangul jamo compose into one syllable: the result is shorter than the source.
    EXPECT_EQ(text.canonical("\xe1\x84\x80\xe1\x85\xa1"), "\xea\xb0\x80");
}

TEST(Win32TextComparison, InvalidUtf8BecomesReplacementCharacters) {
    const Win32TextComparison text;
    EXPECT_EQ(text.canonical("e\xcc\x81\xff"), "\xc3\xa9\xef\xbf\xbd");
    // Asks only that an encoded surrogate gives the same result twice, leaving open how many
    // replacement characters it becomes.
    EXPECT_EQ(text.canonical("\xed\xa0\x80x"), text.canonical("\xed\xa0\x80x"));
    EXPECT_EQ(text.canonical(std::string("\xc3", 1)), "\xef\xbf\xbd");
}

} // namespace
} // namespace kestrelbay
