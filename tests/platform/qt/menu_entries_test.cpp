/*
 * Checks how a menu model becomes a flat list of numbered entries, and how such a number leads
 * back to a menu entry when it is clicked. trayLikeMenu supplies the same four entries to both
 * sides: exportedEntries numbers them by place from 1, and clickableEntry takes one of those
 * numbers and gives either the entry or null with a reason in error. The two must agree on the
 * numbering, or a click would run the wrong command.
 */
#include "platform/qt/menu_entries.h"
#include "support/menu_entries.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace kestrelbay {
namespace {

using testing::menuEntry;

// A menu shaped like the tray's: a disabled title, a separator, a command
// whose title holds an '&', a check item.
MenuModel trayLikeMenu() {
    MenuEntry launch = menuEntry("Launch at Login", Command::LaunchAtLogin);
    launch.checkable = true;
    launch.checked = true;
    return {menuEntry("Kestrelbay - Focus Monitor", Command::None, false), testing::menuSeparator(),
            menuEntry("Show Events & Stats", Command::ShowEvents), launch};
}

TEST(ExportedEntries, EveryEntryInOrderUnderItsPlaceWithItsStates) {
    // The separator takes id 2 although it has no label, so the command after it has id 3. The
    // last three flags are enabled, checkable and checked.
    const QList<ExportedEntry> expected{
        {1, false, QStringLiteral("Kestrelbay - Focus Monitor"), false, false, false},
        {2, true, QString(), true, false, false},
        {3, false, QStringLiteral("Show Events & Stats"), true, false, false},
        {4, false, QStringLiteral("Launch at Login"), true, true, true},
    };
    EXPECT_EQ(exportedEntries(trayLikeMenu()), expected);

    // A rebuild changes texts and states, never the ids.
    MenuModel rebuilt = trayLikeMenu();
    // Index 2 is the entry with id 3; the new title must appear under that same id.
    rebuilt[2].title = "Shown";
    rebuilt[3].checked = false;
    const QList<ExportedEntry> changed = exportedEntries(rebuilt);
    EXPECT_EQ(changed[2], (ExportedEntry{3, false, QStringLiteral("Shown"), true, false, false}));
    EXPECT_EQ(changed[3], (ExportedEntry{4, false, QStringLiteral("Launch at Login"), true, true, false}));
}

struct ClickCase {
    std::string what;
    uint id; // 1 title, 2 separator, 3 show, 4 launch
    bool runs;
    const char* error; // part of the reason when it does not run
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.what;
}

class ClickOnEntry : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickOnEntry, OnlyAnEnabledCommandOfTheMenuRuns) {
    const ClickCase& c = GetParam();
    MenuModel menu = trayLikeMenu();
    // Compares the whole name, so this leaves the row "the disabled title" alone. It turns off the
    // entry with id 3, which runs in the first row.
    if (c.what == "disabled")
        menu[2].enabled = false;
    QString error;
    const MenuEntry* clicked = clickableEntry(menu, c.id, error);
    if (c.runs) {
        ASSERT_NE(clicked, nullptr) << error.toStdString();
        // The result points into the caller's menu and is no copy: id 3 must give the address of
        // menu[2].
        EXPECT_EQ(clicked, &menu[c.id - 1]);
    } else {
        EXPECT_EQ(clicked, nullptr);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

// With four entries, the ids 0 and 5 are the nearest ones outside the valid range on either side.
INSTANTIATE_TEST_SUITE_P(Clicks, ClickOnEntry,
                         ::testing::Values(ClickCase{"a command", 3, true, ""},
                                           ClickCase{"the check item", 4, true, ""},
                                           ClickCase{"the disabled title", 1, false, "disabled"},
                                           ClickCase{"disabled", 3, false, "disabled"},
                                           ClickCase{"a separator", 2, false, "separator"},
                                           ClickCase{"one past the end", 5, false, "no entry 5"},
                                           ClickCase{"an id never given", 99, false, "no entry 99"},
                                           ClickCase{"id zero", 0, false, "no entry 0"}),
                         [](const ::testing::TestParamInfo<ClickCase>& param) {
                             std::string name;
                             // Test names may not hold spaces, so "a command" becomes acommand.
                             // The rows must still differ once the spaces are gone.
                             for (const char c : param.param.what)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

TEST(ExportedEntries, AnEmptyMenuHasNone) {
    EXPECT_TRUE(exportedEntries({}).isEmpty());
    QString error;
    // Id 1, the first id of a filled menu, is already past the end here.
    EXPECT_EQ(clickableEntry({}, 1, error), nullptr);
}

} // namespace
} // namespace kestrelbay
