/*
 * Checks the text made from focus records (display lines, event lines and CSV) and how a locale id
 * is derived from environment values. Most tests build a monitor for a given locale and time zone,
 * since both shape the expected strings, and put records straight at the front of its list, so no
 * activation or clock is involved. The list is newest first: eventLines keeps that order, while
 * csvString turns it round.
 */
#include "support/monitor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrelbay {
namespace {

using testing::MonitorFixture;

constexpr double editorAt = 1741944414.0; // 2025-03-14 09:26:54 UTC
const std::string narrowBlank = "\u202f"; // ICU's blank before the day period in en_US

TEST(DisplayLine, WorkedExampleIn24HourLocale) {
    MonitorFixture f("en_GB", "UTC");
    // 872.25 seconds after editorAt, which makes 09:41:26.25; the quarter second does not show in
    // the line. The set flag adds the blank and asterisk after the name.
    const FocusRecord quick{1741945286.25, "Editor", "test.editor", true};
    EXPECT_EQ(f.monitor->displayLine(quick), "[09:41:26] Editor *\n   \u2514\u2500 test.editor");
}

TEST(DisplayLine, PlainSwitchEmptyBundleAndOddNames) {
    MonitorFixture f("en_GB", "UTC");
    // An empty bundle ID still gets its second line, which then ends in the blank after the corner
    // drawing.
    EXPECT_EQ(f.monitor->displayLine({editorAt, "Mail", "", false}), "[09:26:54] Mail\n   \u2514\u2500 ");
    // Names are not escaped for display, so a line break in one spreads a single record over three
    // lines.
    EXPECT_EQ(f.monitor->displayLine({editorAt, "a\n[b]", "x", false}),
              "[09:26:54] a\n[b]\n   \u2514\u2500 x");
}

TEST(DisplayLine, FollowsLocaleAndTimeZone) {
    // One instant in two zones: in mid-March New York is already on summer time, UTC-4, which
    // gives 5:26:54, while Berlin is still on UTC+1, which gives 10:26:54.
    MonitorFixture us("en_US", "America/New_York");
    EXPECT_EQ(us.monitor->displayLine({editorAt, "A", "a", false}),
              "[5:26:54" + narrowBlank + "AM] A\n   \u2514\u2500 a");
    MonitorFixture de("de_DE", "Europe/Berlin");
    EXPECT_EQ(de.monitor->displayLine({editorAt, "A", "a", false}), "[10:26:54] A\n   \u2514\u2500 a");
}

TEST(EventLines, NewestFirstOneLinePerRecord) {
    MonitorFixture f("en_GB", "UTC");
    EXPECT_TRUE(f.monitor->eventLines().empty());
    // Both records carry the same time, so the order expected below can only come from their place
    // in the list.
    f.monitor->records.push_front({editorAt, "Old", "o", false});
    f.monitor->records.push_front({editorAt, "New", "n", false});
    const auto lines = f.monitor->eventLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[09:26:54] New\n   \u2514\u2500 n");
    EXPECT_EQ(lines[1], "[09:26:54] Old\n   \u2514\u2500 o");
}

TEST(Csv, WorkedExampleOldestFirst) {
    MonitorFixture f("en_US", "UTC");
    f.monitor->records.push_front({editorAt, "Editor", "test.editor", true});
    // Eleven seconds after 9:26:54 is 9:27:05. This record is in front in the list yet must be
    // written last. Its timestamp field is quoted because the en_US date and time contain a comma,
    // and the flag is the one field without quotes.
    f.monitor->records.push_front(
        {editorAt + 11, "TEST \u2014 Manual test entry", "com.kestrelbay.test", false});
    EXPECT_EQ(f.monitor->csvString(),
              "Timestamp,App Name,Bundle ID,Quick Switch\n"
              "\"3/14/25, 9:26:54" +
                  narrowBlank +
                  "AM\",\"Editor\",\"test.editor\",true\n"
                  "\"3/14/25, 9:27:05" +
                  narrowBlank + "AM\",\"TEST \u2014 Manual test entry\",\"com.kestrelbay.test\",false\n");
}

TEST(Csv, EmptyStoreIsTheHeaderAlone) {
    MonitorFixture f;
    EXPECT_EQ(f.monitor->csvString(), "Timestamp,App Name,Bundle ID,Quick Switch\n");
}

struct EscapeCase {
    std::string stored;
    // The whole field as it stands in the file, with its enclosing quotes.
    std::string written;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.written; }
};

class CsvEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(CsvEscaping, NameAndBundleFields) {
    MonitorFixture f("en_GB", "UTC");
    // The same text serves as name and bundle ID, so each case shows that both fields follow the
    // same quoting.
    f.monitor->records.push_front({editorAt, GetParam().stored, GetParam().stored, false});
    const std::string row =
        "\"14/03/2025, 09:26:54\"," + GetParam().written + "," + GetParam().written + ",false\n";
    EXPECT_EQ(f.monitor->csvString(), "Timestamp,App Name,Bundle ID,Quick Switch\n" + row);
}

// Only quotes inside a field change, each being doubled: the eight characters of Say "Hi" become
// ten, and twelve with the enclosing pair. Commas, tabs and line breaks stay as they are, and an
// empty field is still written as a pair of quotes.
INSTANTIATE_TEST_SUITE_P(Table, CsvEscaping,
                         ::testing::Values(EscapeCase{"Editor", "\"Editor\""},
                                           EscapeCase{"Say \"Hi\"", "\"Say \"\"Hi\"\"\""},
                                           EscapeCase{"A, B", "\"A, B\""},
                                           EscapeCase{"tab\there\nnext", "\"tab\there\nnext\""},
                                           EscapeCase{"", "\"\""}));

TEST(Csv, TwoHundredRecordsGiveTwoHundredOneLines) {
    MonitorFixture f;
    for (int i = 0; i < 200; ++i)
        f.monitor->records.push_front({editorAt + i, "App", "app", i % 2 == 0});
    const std::string csv = f.monitor->csvString();
    // One header and 200 rows. Counting line breaks counts lines here because the names hold none.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 201);
    EXPECT_EQ(csv.back(), '\n');
}

TEST(LocaleEnvironment, PrecedenceAndSuffixes) {
    struct Case {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        const char* expected;
    };
    // The first value that is neither null nor empty decides, in the order of the parameters. What
    // follows a dot or an at sign is dropped, so C.UTF-8 counts as C; C, POSIX and no value at all
    // give en_US_POSIX.
    for (const Case& c :
         {Case{nullptr, nullptr, nullptr, "en_US_POSIX"}, Case{"", "", "C", "en_US_POSIX"},
          Case{nullptr, nullptr, "POSIX", "en_US_POSIX"}, Case{nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
          Case{nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
          Case{nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR"},
          Case{"en_GB.UTF-8", "fr_FR", "de_DE", "en_GB"}, Case{nullptr, nullptr, "de_DE@euro", "de_DE"}}) {
        // A null pointer must not be streamed as text, hence the dash in the failure message.
        EXPECT_EQ(localeIdFromEnvironment(c.lcAll, c.lcTime, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcTime ? c.lcTime : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

} // namespace
} // namespace kestrelbay
