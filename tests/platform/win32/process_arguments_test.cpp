/*
 * Checks that UTF-16 arguments become cleaned UTF-8 in the same order, under one size limit for
 * all of them together.
 */
#include "platform/win32/process_arguments.h"

#include "platform/safe_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrelbay {
namespace {

TEST(ProcessArguments, AreConvertedCleanedAndKeepTheirPlaces) {
    const std::u16string lone(1, char16_t(0xDC00));
    const std::vector<std::u16string_view> arguments{u"C:\\Program Files\\Editor\\editor.exe", u"", u"a\tb",
                                                     lone, u"caf\u00e9"};
    // The empty argument stays as an empty string, so those after it keep their index.
    EXPECT_EQ(processArguments(arguments),
              (std::vector<std::string>{"C:\\Program Files\\Editor\\editor.exe", "",
                                        "a\xEF\xBF\xBD"
                                        "b",
                                        "\xEF\xBF\xBD", "caf\xC3\xA9"}));
}

TEST(ProcessArguments, ShareOneCap) {
    const std::u16string first(maxTextBytes - 2, u'a');
    const std::vector<std::u16string_view> arguments{first, u"\u20acbc", u"never"};
    const std::vector<std::string> cleaned = processArguments(arguments);
    // The euro sign takes three bytes and does not fit in the two left; nothing after it.
    ASSERT_EQ(cleaned.size(), 2u);
    // "bc" would fit in the two bytes left, but the text ends at the first character that does
    // not. That argument still has its place, as an empty string, while "never" gets no entry.
    EXPECT_EQ(cleaned[0].size(), maxTextBytes - 2);
    EXPECT_EQ(cleaned[1], "");
}

} // namespace
} // namespace kestrelbay
