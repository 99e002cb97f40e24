/*
 * These tests give a QtMenu a model and read its actions back as plain rows to compare with
 * expected ones. showModel() takes the whole model and the indices to apply: the first call names
 * every entry, later calls only some. Separators count as entries, so an action's place in the
 * menu is its index in the model, and the tests reach both by the same number. Choosing, opening
 * and closing come back through the event recorder as a list of strings, which also fixes their
 * order.
 */
#include "platform/qt/qt_menu.h"
#include "support/menu_entries.h"
#include "view_doubles.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

namespace kestrelbay {
namespace {

using testing::RecordingMenuEvents;

// The longest wait for the menu to appear or go; a passing test goes on as soon as it has.
constexpr int deadlineMs = 5000;

using testing::menuEntry;
using testing::menuSeparator;

// The tray menu as the user interface gives it.
MenuModel trayMenu() {
    // The tests refer to these entries by index: 1 is the count, 3 Show Events, 7 About, 9 Launch
    // at Login and 11 Quit. An entry added or moved here shifts those numbers and the rows of
    // expectedRows().
    MenuModel model{menuEntry("Kestrelbay - Focus Monitor", Command::None, false),
                    menuEntry("Monitoring Active \u2022 0 events", Command::None, false),
                    menuSeparator(),
                    menuEntry("Show Events & Stats", Command::ShowEvents, true, 'E'),
                    menuEntry("Test Focus Detection", Command::RunTest, true, 'T'),
                    menuEntry("Export Events to CSV", Command::Export, true, 'X'),
                    menuSeparator(),
                    menuEntry("About Kestrelbay", Command::About),
                    menuSeparator(),
                    menuEntry("Launch at Login", Command::LaunchAtLogin),
                    menuSeparator(),
                    menuEntry("Quit Kestrelbay", Command::Quit, true, 'Q')};
    // Index 9 is Launch at Login, the one entry that can carry a check mark.
    model[9].checkable = true;
    return model;
}

// Names the whole model for a first showModel(): twelve entries give 0 to 11.
std::vector<std::size_t> everyIndex(const MenuModel& model) {
    std::vector<std::size_t> all(model.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
}

// A copy of what an action shows, free of Qt types, so a whole menu can be compared in one go with
// the defaulted ==.
struct Row {
    std::string title; // "-" for a separator
    bool enabled = true;
    std::string shortcut;
    bool checkable = false;
    bool checked = false;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Row; without it a
// failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << '{' << row.title << ", " << (row.enabled ? "enabled" : "disabled") << ", \"" << row.shortcut
               << "\", " << (row.checkable ? "checkable" : "plain") << ", "
               << (row.checked ? "checked" : "unchecked") << '}';
}

std::vector<Row> rowsOf(const QMenu& menu) {
    std::vector<Row> rows;
    for (const QAction* action : menu.actions()) {
        // A separator becomes one fixed row whatever its action says of the other fields, and
        // expectedRows() writes the same row.
        if (action->isSeparator()) {
            rows.push_back({"-", true, "", false, false});
            continue;
        }
        // iconText() is the title as shown, its mnemonic marks resolved ("&&" is one '&').
        rows.push_back({action->iconText().toStdString(), action->isEnabled(),
                        action->shortcut().toString(QKeySequence::PortableText).toStdString(),
                        action->isCheckable(), action->isChecked()});
    }
    return rows;
}

// Only the count and the check mark vary between tests. A shortcut given as 'E' in the model is
// expected as "Ctrl+E", in Qt's portable spelling, which does not depend on platform or language.
// Titles keep their single '&', so the menu must not let Qt take it for a mnemonic mark.
std::vector<Row> expectedRows(const std::string& count, bool checked) {
    return {
        {"Kestrelbay - Focus Monitor", false, "", false, false},
        {"Monitoring Active \u2022 " + count + " events", false, "", false, false},
        {"-", true, "", false, false},
        {"Show Events & Stats", true, "Ctrl+E", false, false},
        {"Test Focus Detection", true, "Ctrl+T", false, false},
        {"Export Events to CSV", true, "Ctrl+X", false, false},
        {"-", true, "", false, false},
        {"About Kestrelbay", true, "", false, false},
        {"-", true, "", false, false},
        {"Launch at Login", true, "", true, checked},
        {"-", true, "", false, false},
        {"Quit Kestrelbay", true, "Ctrl+Q", false, false},
    };
}

TEST(QtMenu, ShowsTheModelsEntriesInOrder) {
    RecordingMenuEvents events;
    QtMenu menu("Kestrelbay", events);
    const MenuModel model = trayMenu();
    menu.showModel(model, everyIndex(model));

    EXPECT_EQ(menu.menu().title(), "Kestrelbay");
    EXPECT_EQ(menu.menu().accessibleName(), "Kestrelbay");
    EXPECT_EQ(rowsOf(menu.menu()), expectedRows("0", false));
    // Tray menus are context menus, where some styles would hide the shortcuts.
    for (const QAction* action : menu.menu().actions()) {
        if (!action->isSeparator()) {
            EXPECT_TRUE(action->isShortcutVisibleInContextMenu()) << action->iconText().toStdString();
        }
    }
    EXPECT_TRUE(events.calls.empty());
}

// Over D-Bus each item is known by an id that lives as long as its action,
// so a new model changes the items, never replaces them, and only the
// entries it names.
TEST(QtMenu, LaterModelsChangeTheNamedEntriesInPlace) {
    RecordingMenuEvents events;
    QtMenu menu("Kestrelbay", events);
    MenuModel model = trayMenu();
    menu.showModel(model, everyIndex(model));
    const QList<QAction*> before = menu.menu().actions();
    // Comparing addresses alone could miss a replacement, as a new action may get the address of a
    // freed one. These pointers turn null when their action is destroyed.
    std::vector<QPointer<QAction>> watched(before.begin(), before.end());

    model[1].title = "Monitoring Paused \u2022 3 & more events";
    model[9].checked = true;
    // Changed, but not named: a host may keep what it shows.
    model[7].title = "Not named";
    menu.showModel(model, {1, 9});
    QCoreApplication::processEvents(); // a deferred deletion would happen here

    // Built from the first titles, so row 7 is still expected to read "About Kestrelbay" although
    // the model now says otherwise.
    std::vector<Row> expected = expectedRows("0", true);
    expected[1].title = "Monitoring Paused \u2022 3 & more events";
    EXPECT_EQ(rowsOf(menu.menu()), expected);
    EXPECT_EQ(menu.menu().actions(), before);
    for (const QPointer<QAction>& action : watched)
        EXPECT_FALSE(action.isNull());

    model[9].checked = false;
    model[3].enabled = false;
    // A shortcut of 0 means none, and must take away the "Ctrl+E" set earlier.
    model[3].shortcut = 0;
    // Entry 7 is again left out, so its changed title must still not appear.
    menu.showModel(model, {3, 9});
    expected[3] = {"Show Events & Stats", false, "", false, false};
    expected[9].checked = false;
    EXPECT_EQ(rowsOf(menu.menu()), expected);
}

// The command is the one the entry has when it is chosen.
TEST(QtMenu, ChoosingAnEntryReportsItsCommandNow) {
    RecordingMenuEvents events;
    QtMenu menu("Kestrelbay", events);
    MenuModel model = trayMenu();
    menu.showModel(model, everyIndex(model));
    const QList<QAction*> actions = menu.menu().actions();

    actions[3]->trigger();
    actions[11]->trigger();
    // The entry was first shown with Command::About. After the update the same action must report
    // Export, so the command can't be one fixed when the action was made.
    model[7].command = Command::Export;
    menu.showModel(model, {7});
    actions[7]->trigger();
    // Qt ignores trigger() on a disabled action, so four triggers leave three calls.
    actions[0]->trigger(); // the disabled heading
    EXPECT_EQ(events.calls, (std::vector<std::string>{
                                "chose " + std::to_string(static_cast<int>(Command::ShowEvents)),
                                "chose " + std::to_string(static_cast<int>(Command::Quit)),
                                "chose " + std::to_string(static_cast<int>(Command::Export)),
                            }));
}

TEST(QtMenu, ReportsItsOpeningAndClosing) {
    RecordingMenuEvents events;
    QtMenu menu("Kestrelbay", events);
    const MenuModel model = trayMenu();
    menu.showModel(model, everyIndex(model));

    menu.menu().popup(QPoint(10, 10));
    // An ASSERT, as the keys below need an open menu to act on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.menu().isVisible(); }, deadlineMs));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"opened"}));
    // Chosen with the keyboard, as the user would: the menu closes first.
    QTest::keyClick(&menu.menu(), Qt::Key_Down);
    // One Down is enough to reach Show Events: entries 0 and 1 are disabled and 2 is a separator,
    // so the highlight lands on index 3.
    QTest::keyClick(&menu.menu(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.menu().isVisible(); }, deadlineMs));
    EXPECT_EQ(events.calls,
              (std::vector<std::string>{"opened", "closed",
                                        "chose " + std::to_string(static_cast<int>(Command::ShowEvents))}));
}

} // namespace
} // namespace kestrelbay
