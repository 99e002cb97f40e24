/*
 * Checks the plain-text report against complete expected strings. Each table case lists its events
 * oldest first; the one parameterised test pushes them to the front of a fixture monitor's
 * records, so the store holds them newest first, and then compares the whole output of reportText.
 * Two cases spell their text out in full; the other four are put together from the shared header
 * and middle strings, three of them with linesOf, which builds the event lines separately from the
 * code under test.
 */
#include "support/monitor_fixture.h"
#include "ui/report_text.h"

#include <gtest/gtest.h>

#include <ranges>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using testing::MonitorFixture;

constexpr double at094030 = 1741945230.0; // 2025-03-14 09:40:30 UTC

// header and middle enclose the statistics line that a case writes itself. header ends with a line
// break and middle begins with one, so the case adds no break of its own.
const std::string header = "STATISTICS\n";
// The rule under the list's heading: sixty box-drawing lines.
const std::string rule = [] {
    std::string line;
    for (int i = 0; i < 60; ++i)
        line += "\u2500";
    // The break belongs to the rule, so event lines or the empty-list text can follow directly.
    return line + "\n";
}();
// Must stay below rule: constants like these are initialised in the order they are defined in the
// file, and this one copies rule's text.
const std::string middle = "\nNote: Events are not saved to disk \u2014 export before quitting.\n"
                           "\nFOCUS EVENTS  (* = quick switch under 2s)\n" +
                           rule;

struct Event {
    double offset; // seconds after 09:40:30
    std::string name;
    std::string bundle;
    // Stored as given. The events of fourApps are one second apart with this flag false, and their
    // expected lines have no star, so the report has to print the flag and not judge the gap
    // itself.
    bool quick;
};

struct ReportCase {
    std::string title;
    std::vector<Event> oldestFirst;
    std::string expected;
    friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.title; }
};

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, MatchesTheStoreByteForByte) {
    MonitorFixture f("en_GB", "UTC");
    for (const Event& e : GetParam().oldestFirst)
        f.monitor->records.push_front({at094030 + e.offset, e.name, e.bundle, e.quick});
    EXPECT_EQ(reportText(*f.monitor), GetParam().expected);
}

// The offset is the number of events already in the list, so events are one second apart across
// all names: {"Delta", 1}, {"Gamma", 2} gives Delta at 0 and Gamma at 1 and 2.
std::vector<Event> repeated(const std::vector<std::pair<std::string, int>>& counts) {
    std::vector<Event> events;
    for (const auto& [name, count] : counts)
        for (int i = 0; i < count; ++i)
            events.push_back({static_cast<double>(events.size()), name, "b", false});
    return events;
}

// The display lines, newest first, of events less than half a minute after 09:40:30.
std::string linesOf(const std::vector<Event>& oldestFirst) {
    std::string out;
    for (const Event& e : oldestFirst | std::views::reverse) {
        // Adding to 30 keeps two digits without padding, and an offset below 30 needs no carry
        // into the minutes: the last event of sixApps, offset 20, reads 09:40:50.
        const std::string time = "09:40:" + std::to_string(30 + static_cast<int>(e.offset));
        // Breaks go between events, not after them, because the report ends without one.
        if (!out.empty())
            out += "\n";
        out += "[" + time + "] " + e.name + (e.quick ? " *" : "") + "\n   \u2514\u2500 " + e.bundle;
    }
    return out;
}

// The total still counts apps that are too rare to be named: 1 + 2 + 3 + 4 = 10 here, and 21 for
// sixApps, though three names are shown in both.
const std::vector<Event> fourApps = repeated({{"Delta", 1}, {"Gamma", 2}, {"Beta", 3}, {"Alpha", 4}});
const std::vector<Event> sixApps = repeated({{"F", 1}, {"E", 2}, {"D", 3}, {"C", 4}, {"B", 5}, {"A", 6}});
// "A (1), B" is a single name that looks like two entries of the app list. With its own count it
// must come out as "A (1), B (1)", unescaped.
const std::vector<Event> oddNames = {{0, "Tools, Inc. (Beta)", "odd.one", false},
                                     {1, "A (1), B", "odd.two", true},
                                     {2, "Tools, Inc. (Beta)", "odd.one", false}};

// Without events the "Top Apps" part disappears together with its bullet, and two lines of help
// stand where the events would be. The titles become test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Report,
    ::testing::Values(
        ReportCase{"SixEventsWorkedExample",
                   {{0, "Editor", "test.editor", false},
                    {22, "Browser", "test.browser", false},
                    {23, "Editor", "test.editor", true},
                    {40, "Mail", "test.mail", false},
                    {55, "Browser", "test.browser", false},
                    {56, "Editor", "test.editor", true}},
                   "STATISTICS\n"
                   "Total Events: 6  \u2022  Top Apps: Editor (3), Browser (2), Mail (1)\n"
                   "Note: Events are not saved to disk \u2014 export before quitting.\n"
                   "\n"
                   "FOCUS EVENTS  (* = quick switch under 2s)\n" +
                       rule +
                       "[09:41:26] Editor *\n"
                       "   \u2514\u2500 test.editor\n"
                       "[09:41:25] Browser\n"
                       "   \u2514\u2500 test.browser\n"
                       "[09:41:10] Mail\n"
                       "   \u2514\u2500 test.mail\n"
                       "[09:40:53] Editor *\n"
                       "   \u2514\u2500 test.editor\n"
                       "[09:40:52] Browser\n"
                       "   \u2514\u2500 test.browser\n"
                       "[09:40:30] Editor\n"
                       "   \u2514\u2500 test.editor"},
        ReportCase{"EmptyStoreWorkedExample",
                   {},
                   "STATISTICS\n"
                   "Total Events: 0\n"
                   "Note: Events are not saved to disk \u2014 export before quitting.\n"
                   "\n"
                   "FOCUS EVENTS  (* = quick switch under 2s)\n" +
                       rule +
                       "No events recorded yet.\n"
                       "Switch between apps to see focus changes here."},
        ReportCase{"OneAppIncludingTheManualTestEntry",
                   {{0, "TEST \u2014 Manual test entry", "com.kestrelbay.test", false}},
                   header + "Total Events: 1  \u2022  Top Apps: TEST \u2014 Manual test entry (1)" + middle +
                       "[09:40:30] TEST \u2014 Manual test entry\n   \u2514\u2500 com.kestrelbay.test"},
        ReportCase{"FourAppsNameOnlyThree", fourApps,
                   header + "Total Events: 10  \u2022  Top Apps: Alpha (4), Beta (3), Gamma (2)" + middle +
                       linesOf(fourApps)},
        ReportCase{"SixAppsNameOnlyThree", sixApps,
                   header + "Total Events: 21  \u2022  Top Apps: A (6), B (5), C (4)" + middle +
                       linesOf(sixApps)},
        ReportCase{"CommasAndParenthesesUnchanged", oddNames,
                   header + "Total Events: 3  \u2022  Top Apps: Tools, Inc. (Beta) (2), A (1), B (1)" +
                       middle + linesOf(oddNames)}),
    [](const ::testing::TestParamInfo<ReportCase>& param) { return param.param.title; });

} // namespace
} // namespace kestrelbay
