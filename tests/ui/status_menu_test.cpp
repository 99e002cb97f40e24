/*
 * Tests the tray menu as plain data, without drawing it. The first half turns the model from
 * statusMenu into printable rows and compares them with one expected table over combinations of
 * event count, pause state and login item status. The second half checks changedEntries, which
 * takes the old menu and the new one and returns the indices of the new menu that need updating.
 * Those indices follow the order of the rows in expectedRows, so moving an entry there also
 * affects the numbers in the change cases.
 */
#include "ui/status_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace kestrelbay {
namespace {

// One entry as the user reads it, so that a mismatch prints readably.
struct Row {
    std::string title; // "-" for a separator
    bool enabled;
    // Zero stands for no shortcut; PrintTo shows it as empty quotes instead of writing a NUL
    // character.
    char shortcut;
    bool checkable;
    bool checked;
    Command command;
    // Compares every field, which lets EXPECT_EQ compare whole vectors of rows.
    bool operator==(const Row&) const = default;
    friend void PrintTo(const Row& r, std::ostream* os) {
        *os << "{" << r.title << (r.enabled ? ", enabled" : ", disabled") << ", '"
            << (r.shortcut ? std::string(1, r.shortcut) : std::string()) << "'"
            << (r.checkable ? (r.checked ? ", checked" : ", unchecked") : "") << ", command "
            << static_cast<int>(r.command) << "}";
    }
};

// A separator's own title is replaced by "-" here, so the row comparison cannot notice text in it;
// SeparatorsCarryNothingElse checks that on the model itself.
std::vector<Row> rows(const MenuModel& model) {
    std::vector<Row> out;
    for (const MenuEntry& e : model)
        out.push_back(
            {e.separator ? "-" : e.title, e.enabled, e.shortcut, e.checkable, e.checked, e.command});
    return out;
}

// Just two things vary between states: the text at index 1 and the check mark at index 9. The
// separators count as entries too, which is why "Launch at Login" is 9 and "Quit Kestrelbay" is
// 11.
std::vector<Row> expectedRows(const std::string& countLine, bool launchAtLogin) {
    const Row separator{"-", true, 0, false, false, Command::None};
    return {
        {"Kestrelbay - Focus Monitor", false, 0, false, false, Command::None},
        {countLine, false, 0, false, false, Command::None},
        separator,
        {"Show Events & Stats", true, 'E', false, false, Command::ShowEvents},
        {"Test Focus Detection", true, 'T', false, false, Command::RunTest},
        {"Export Events to CSV", true, 'X', false, false, Command::Export},
        separator,
        {"About Kestrelbay", true, 0, false, false, Command::About},
        separator,
        {"Launch at Login", true, 0, true, launchAtLogin, Command::LaunchAtLogin},
        separator,
        {"Quit Kestrelbay", true, 'Q', false, false, Command::Quit},
    };
}

class StatusMenu : public ::testing::TestWithParam<std::tuple<std::size_t, bool, LoginItemStatus>> {};

TEST_P(StatusMenu, ShowsTheCountTheStateAndTheLoginItem) {
    const auto [events, paused, loginItem] = GetParam();
    const std::string count =
        std::string(paused ? "Monitoring Paused \u2022 " : "Monitoring Active \u2022 ") +
        std::to_string(events) + " events";
    // Enabled alone sets the check mark; the other three statuses must read as unchecked.
    EXPECT_EQ(rows(statusMenu({events, paused, loginItem})),
              expectedRows(count, loginItem == LoginItemStatus::Enabled));
}

// Every combination runs: 3 counts, 2 pause states and 4 login statuses make 24 tests.
INSTANTIATE_TEST_SUITE_P(
    EveryState, StatusMenu,
    ::testing::Combine(::testing::Values(0u, 1u, 201u), ::testing::Bool(),
                       ::testing::Values(LoginItemStatus::NotRegistered, LoginItemStatus::Enabled,
                                         LoginItemStatus::RequiresApproval, LoginItemStatus::NotFound)));

// A separator's title is not shown, so a host that draws one must not find
// text there either.
TEST(StatusMenu, SeparatorsCarryNothingElse) {
    for (const MenuEntry& entry : statusMenu({}))
        if (entry.separator) {
            EXPECT_TRUE(entry.title.empty());
            EXPECT_EQ(entry.command, Command::None);
            EXPECT_EQ(entry.shortcut, 0);
        }
}

struct ChangeCase {
    std::string title;
    MenuState before;
    MenuState after;
    // Indices in ascending order. A row that differs in two ways is listed once: going from paused
    // with 0 events to active with 9 changes index 1 a single time.
    std::vector<std::size_t> changed;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.title; }
};

class ChangedEntries : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedEntries, NameOnlyTheEntriesThatDiffer) {
    const ChangeCase& c = GetParam();
    // The order of the arguments matters, old menu first: the tests below show that the result
    // numbers the entries of the second.
    EXPECT_EQ(changedEntries(statusMenu(c.before), statusMenu(c.after)), c.changed);
}

using S = LoginItemStatus;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ChangedEntries, ::testing::Values(
    ChangeCase{"Nothing",              {3, false, S::Enabled},       {3, false, S::Enabled},       {}},
    ChangeCase{"Count",                {3, false, S::Enabled},       {4, false, S::Enabled},       {1}},
    ChangeCase{"Paused",               {3, false, S::Enabled},       {3, true, S::Enabled},        {1}},
    ChangeCase{"LoginOff",             {3, false, S::Enabled},       {3, false, S::NotRegistered}, {9}},
    // Both read as unchecked: the user sees no change.
    ChangeCase{"ApprovalToNotFound",   {3, false, S::RequiresApproval}, {3, false, S::NotFound},   {}},
    ChangeCase{"CountAndLogin",        {0, true, S::NotRegistered},  {9, false, S::Enabled},       {1, 9}}),
    [](const ::testing::TestParamInfo<ChangeCase>& param) { return param.param.title; });
// clang-format on

TEST(ChangedEntries, EveryIndexAgainstAMenuOfAnotherLength) {
    // With different lengths there is no entry-by-entry comparison to rely on, so every index of
    // the new menu is expected.
    const MenuModel menu = statusMenu({});
    std::vector<std::size_t> all(menu.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    EXPECT_EQ(changedEntries({}, menu), all);
    MenuModel longer = menu;
    // The first 12 entries still equal those of menu, yet all 12 are expected as changed: the
    // extra entry at the end is enough.
    longer.push_back(menu.front());
    EXPECT_EQ(changedEntries(longer, menu), all);
    // A new menu without entries has no index to report, even though the old one had 12.
    EXPECT_TRUE(changedEntries(menu, {}).empty());
}

TEST(ChangedEntries, SeeEveryFieldOfAnEntry) {
    const MenuModel menu = statusMenu({});
    // One edit for each field that rows reads. A field added to MenuEntry needs an edit here, or a
    // comparison that forgets it would go unnoticed.
    const std::vector<void (*)(MenuEntry&)> edits = {
        [](MenuEntry& e) { e.separator = !e.separator; }, [](MenuEntry& e) { e.title += "!"; },
        [](MenuEntry& e) { e.enabled = !e.enabled; },     [](MenuEntry& e) { e.checkable = !e.checkable; },
        [](MenuEntry& e) { e.checked = !e.checked; },     [](MenuEntry& e) { e.shortcut = 'Z'; },
        [](MenuEntry& e) { e.command = Command::Quit; },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // The edits have no names, so the trace gives the position in the list: 5 is the shortcut.
        SCOPED_TRACE("field " + std::to_string(i));
        // A fresh copy for each edit, so that a difference left by an earlier one cannot hide a
        // field that is not compared.
        MenuModel edited = menu;
        // Entry 4 is "Test Focus Detection" with shortcut 'T' and command RunTest, so setting 'Z'
        // and Quit really changes it.
        edits[i](edited[4]);
        EXPECT_EQ(changedEntries(menu, edited), std::vector<std::size_t>{4});
    }
}

} // namespace
} // namespace kestrelbay
