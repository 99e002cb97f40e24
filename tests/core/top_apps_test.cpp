/*
 * Checks the ranking of applications by their number of records: highest count first, at most five
 * entries, with names compared as text rather than bytes. Records go straight into the list with
 * the same time and bundle ID, so only the names can make a difference.
 */
#include "support/monitor_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kestrelbay {
namespace {

using testing::MonitorFixture;

void fill(SimpleFocusMonitor& monitor, const std::vector<std::string>& namesOldestFirst) {
    for (const std::string& name : namesOldestFirst)
        monitor.records.push_front({0, name, "id", false});
}

TEST(TopApps, EmptyStore) {
    MonitorFixture f;
    EXPECT_TRUE(f.monitor->topApps().empty());
}

TEST(TopApps, RanksByCountOnly) {
    MonitorFixture f;
    // "Zed" is newest and alphabetically last, yet three beats two.
    fill(*f.monitor, {"Alpha", "Alpha", "Zed", "Zed", "Zed"});
    // A quick switch counts like any other record, which brings Zed from three to four.
    f.monitor->records.push_front({0, "Zed", "id", true});
    const auto top = f.monitor->topApps();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0], (std::pair<std::string, std::int64_t>{"Zed", 4}));
    EXPECT_EQ(top[1], (std::pair<std::string, std::int64_t>{"Alpha", 2}));
}

TEST(TopApps, LimitFiveWithTiesInAnyOrder) {
    MonitorFixture f;
    // Ten records of seven names: A has three, B two and the other five one each. A and B are
    // certain, and any three of the five fill the remaining places.
    fill(*f.monitor, {"A", "A", "A", "B", "B", "C", "D", "E", "F", "G"});
    const auto top = f.monitor->topApps();
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0].first, "A");
    EXPECT_EQ(top[1].first, "B");
    std::set<std::string> tied;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < top.size(); ++i) {
        sum += top[i].second;
        if (i > 0) {
            EXPECT_GE(top[i - 1].second, top[i].second);
        }
        if (i >= 2) {
            EXPECT_EQ(top[i].second, 1);
            tied.insert(top[i].first);
        }
    }
    // A set drops repeats, so a size of three shows that the tied places hold different names.
    EXPECT_EQ(tied.size(), 3u);
    for (const auto& name : tied)
        EXPECT_TRUE(std::set<std::string>({"C", "D", "E", "F", "G"}).count(name)) << name;
    // Here 3 + 2 + 1 + 1 + 1 = 8 of ten records; the two names left out account for the rest.
    EXPECT_LE(sum, static_cast<std::int64_t>(f.monitor->records.size()));
}

TEST(TopApps, CanonicallyEquivalentNamesAreOneApplication) {
    MonitorFixture f;
    fill(*f.monitor, {"Caf\u00e9", "Cafe\u0301", "Caf\u00e9"});
    const auto top = f.monitor->topApps();
    // Comparing bytes would give two entries, with counts of two and one. Which spelling the
    // merged entry shows is left open.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].second, 3);
}

} // namespace
} // namespace kestrelbay
