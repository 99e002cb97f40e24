#include "platform/win32/win32_date_formatting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <ostream>

namespace kestrelbay {
namespace {

// 14 March 2025 13:05:07 UTC, and one in winter; the test runs with TZ=UTC.
constexpr double march = 1741957507.0;
constexpr double january = 1736000000.0; // 4 January 2025 14:13:20 UTC

struct DateCase {
    DateStyle date;
    DateStyle time;
    double moment;
    const char* text;
};

void PrintTo(const DateCase& c, std::ostream* out) {
    *out << "date " << static_cast<int>(c.date) << ", time " << static_cast<int>(c.time) << ": [" << c.text
         << "]";
}

class Win32DateFormattingEnUs : public testing::TestWithParam<DateCase> {};

TEST_P(Win32DateFormattingEnUs, FormatsTheStylesTheInterfaceAsksFor) {
    const Win32DateFormatting dates("en-US");
    EXPECT_EQ(dates.create(GetParam().date, GetParam().time)->format(GetParam().moment), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32DateFormattingEnUs,
    testing::Values(DateCase{DateStyle::Short, DateStyle::None, march, "3/14/2025"},
                    DateCase{DateStyle::None, DateStyle::Medium, march, "1:05:07 PM"},
                    DateCase{DateStyle::Short, DateStyle::Medium, march, "3/14/2025 1:05:07 PM"},
                    DateCase{DateStyle::None, DateStyle::Short, january, "2:13 PM"},
                    DateCase{DateStyle::Medium, DateStyle::None, january, "Saturday, January 4, 2025"},
                    DateCase{DateStyle::None, DateStyle::Medium, march + 0.999, "1:05:07 PM"},
                    DateCase{DateStyle::None, DateStyle::None, march, ""}));

TEST(Win32DateFormatting, ShowsNothingForAMomentWindowsCannotShow) {
    const Win32DateFormatting dates("en-US");
    const auto format = dates.create(DateStyle::Short, DateStyle::Medium);
    for (double moment :
         {-2.0e10, 1.0e13, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(format->format(moment), "") << moment;
    EXPECT_EQ(format->format(0.0), "1/1/1970 12:00:00 AM");
}

TEST(Win32DateFormatting, TheUsersLocaleAndAnUnknownOneGiveADate) {
    const Win32DateFormatting user;
    const Win32DateFormatting unknown("xx-no-such");
    for (const DateFormatting* dates : std::initializer_list<const DateFormatting*>{&user, &unknown}) {
        const std::string text = dates->create(DateStyle::Short, DateStyle::None)->format(march);
        EXPECT_NE(text.find("25"), std::string::npos) << text;
    }
}

// Run again with TZ=America/New_York: winter and summer of one year have
// their own offsets, which today's offset applied to both would miss.
TEST(Win32DateFormattingInNewYork, EachMomentHasTheOffsetOfItsOwnDate) {
    const char* zone = std::getenv("TZ");
    if (!zone || std::string(zone) != "America/New_York")
        GTEST_SKIP() << "runs in the New York time zone only";
    const Win32DateFormatting dates("en-US");
    const auto format = dates.create(DateStyle::Short, DateStyle::Medium);
    EXPECT_EQ(format->format(january), "1/4/2025 9:13:20 AM");
    EXPECT_EQ(format->format(march), "3/14/2025 9:05:07 AM");
}

} // namespace
} // namespace kestrelbay
