#include "platform/safe_text.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

struct SafeTextCase {
    const char* label;
    std::string input;
    std::size_t cap;
    std::string expected;
};

class SafeTextTest : public ::testing::TestWithParam<SafeTextCase> {};

TEST_P(SafeTextTest, Cleans) {
    EXPECT_EQ(safeText(GetParam().input, GetParam().cap), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SafeTextTest,
    ::testing::Values(SafeTextCase{"Ascii", "Firefox", 4096, "Firefox"},
                      SafeTextCase{"MultiByte", "Gr\xC3\xBC\xC3\x9F \xE2\x9C\x93 \xF0\x9F\x90\xA6", 4096,
                                   "Gr\xC3\xBC\xC3\x9F \xE2\x9C\x93 \xF0\x9F\x90\xA6"},
                      SafeTextCase{"CutAtNul", std::string("one\0two", 7), 4096, "one"},
                      SafeTextCase{"StrayContinuation", "a\x80z", 4096, "a" + fffd + "z"},
                      SafeTextCase{"TruncatedSequence", "a\xE2\x9C", 4096, "a" + fffd + fffd},
                      SafeTextCase{"Overlong", "\xC0\xAF", 4096, fffd + fffd},
                      SafeTextCase{"Surrogate", "\xED\xA0\x80", 4096, fffd + fffd + fffd},
                      SafeTextCase{"AboveUnicode", "\xF4\x90\x80\x80", 4096, fffd + fffd + fffd + fffd},
                      SafeTextCase{"LineBreakAndTab", "a\nb\tc", 4096, "a" + fffd + "b" + fffd + "c"},
                      SafeTextCase{"C1Control", "a\xC2\x85z", 4096, "a" + fffd + "z"},
                      SafeTextCase{"CappedAtBoundary", "ab\xE2\x9C\x93", 4, "ab"},
                      SafeTextCase{"CappedExactly", "abcd", 4, "abcd"},
                      SafeTextCase{"ReplacementCountsTowardsCap", "\xFF\xFF", 4, fffd}),
    [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay
