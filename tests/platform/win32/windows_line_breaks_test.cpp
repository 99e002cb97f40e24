/*
 * Runs `withWindowsLineBreaks` over a table of texts and expects each break, whether a line feed,
 * a carriage return or the pair, to come out as one CR LF. Pairs already present must not be
 * doubled, and other bytes, UTF-8 included, must pass unchanged.
 */
#include "platform/win32/windows_line_breaks.h"

#include <gtest/gtest.h>

#include <cctype>

namespace kestrelbay {
namespace {

struct LineBreakCase {
    // Also becomes the test's name, so it has to stay unique once its punctuation is replaced.
    const char* what;
    std::string text;
    std::string expected;
};

class WindowsLineBreaks : public testing::TestWithParam<LineBreakCase> {};

TEST_P(WindowsLineBreaks, BreakEveryLineWithCarriageReturnAndLineFeed) {
    EXPECT_EQ(withWindowsLineBreaks(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsLineBreaks,
                         testing::Values(LineBreakCase{"empty", "", ""},
                                         LineBreakCase{"no break", "abc", "abc"},
                                         LineBreakCase{"line feeds", "a\nb\n", "a\r\nb\r\n"},
                                         LineBreakCase{"empty lines", "\n\na", "\r\n\r\na"},
                                         LineBreakCase{"already Windows'", "a\r\nb", "a\r\nb"},
                                         LineBreakCase{"lone carriage return", "a\rb\r", "a\r\nb\r\n"},
                                         LineBreakCase{"return before two feeds", "a\r\n\nb", "a\r\n\r\nb"},
                                         LineBreakCase{"UTF-8 around", "\xe2\x94\x80\n\xe2\x94\x94",
                                                       "\xe2\x94\x80\r\n\xe2\x94\x94"}),
                         [](const testing::TestParamInfo<LineBreakCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "no break" becomes "no_break". The cast is needed because `isalnum`
                             // is undefined for negative values.
                             std::string name;
                             for (const char c : std::string(param.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
} // namespace kestrelbay
