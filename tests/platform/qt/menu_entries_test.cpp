#include "platform/qt/menu_entries.h"
#include "support/qstring_printer.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

struct TextCase {
    const char* text;
    const char* shown;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class ShownText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ShownText, MnemonicMarksAreResolved) {
    EXPECT_EQ(shownText(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShownText,
    ::testing::Values(TextCase{"Show Events && Stats", "Show Events & Stats"}, TextCase{"&Quit", "Quit"},
                      TextCase{"a&&&b", "a&b"}, TextCase{"ends with &", "ends with "}, TextCase{"", ""},
                      TextCase{"Monitoring Active \u2022 3 events", "Monitoring Active \u2022 3 events"}));

// A menu shaped like the tray's: a disabled title, separators, commands, a
// check item, and one hidden action that no panel may draw.
struct TrayLikeMenu {
    TrayLikeMenu() {
        title = menu.addAction(QStringLiteral("Kestrelbay - Focus Monitor"));
        title->setEnabled(false);
        separator = menu.addSeparator();
        show = menu.addAction(QStringLiteral("Show Events && Stats"));
        hidden = menu.addAction(QStringLiteral("Hidden"));
        hidden->setVisible(false);
        launch = menu.addAction(QStringLiteral("Launch at Login"));
        launch->setCheckable(true);
        launch->setChecked(true);
    }

    QMenu menu;
    QAction* title;
    QAction* separator;
    QAction* show;
    QAction* hidden;
    QAction* launch;
};

TEST(MenuEntriesTest, VisibleActionsInOrderWithTheirStates) {
    TrayLikeMenu m;
    MenuEntries entries(m.menu);
    const QList<MenuEntry> expected{
        {1, false, QStringLiteral("Kestrelbay - Focus Monitor"), false, false, false},
        {2, true, QString(), true, false, false},
        {3, false, QStringLiteral("Show Events & Stats"), true, false, false},
        {4, false, QStringLiteral("Launch at Login"), true, true, true},
    };
    EXPECT_EQ(entries.entries(), expected);
}

TEST(MenuEntriesTest, AnActionKeepsItsIdAndANewOneNeverGetsAnOldOne) {
    TrayLikeMenu m;
    MenuEntries entries(m.menu);
    entries.entries();
    // Texts and states change in place: the ids stay.
    m.show->setText(QStringLiteral("Shown"));
    m.launch->setChecked(false);
    QList<MenuEntry> changed = entries.entries();
    ASSERT_EQ(changed.size(), 4);
    EXPECT_EQ(changed[2], (MenuEntry{3, false, QStringLiteral("Shown"), true, false, false}));
    EXPECT_EQ(changed[3], (MenuEntry{4, false, QStringLiteral("Launch at Login"), true, true, false}));

    // An action that goes takes its id along, even when the next one is made where it was.
    delete m.show;
    m.show = nullptr;
    QAction* added = m.menu.addAction(QStringLiteral("Added"));
    changed = entries.entries();
    ASSERT_EQ(changed.size(), 4);
    EXPECT_EQ(changed[3].id, 5u);
    EXPECT_EQ(changed[3].label, QStringLiteral("Added"));
    QString error;
    EXPECT_EQ(entries.actionFor(5, error), added);
    EXPECT_EQ(entries.actionFor(3, error), nullptr);
}

struct ClickCase {
    std::string what;
    uint id; // as the menu was described: 1 title, 2 separator, 3 show, 4 launch, 5 hidden once shown
    bool runs;
    const char* error; // part of the reason when it does not run
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.what;
}

class ClickOnEntry : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickOnEntry, OnlyAVisibleEnabledActionOfTheMenuRuns) {
    const ClickCase& c = GetParam();
    TrayLikeMenu m;
    MenuEntries entries(m.menu);
    entries.entries();
    // The hidden action gets its id while visible, then hides.
    m.hidden->setVisible(true);
    entries.entries();
    m.hidden->setVisible(false);
    // A disabled command, and one taken out of the menu (it lives on).
    if (c.what == "disabled")
        m.show->setEnabled(false);
    if (c.what == "removed from the menu")
        m.menu.removeAction(m.launch);

    QString error;
    QAction* action = entries.actionFor(c.id, error);
    if (c.runs) {
        EXPECT_NE(action, nullptr) << error.toStdString();
        EXPECT_EQ(action, c.id == 3 ? m.show : m.launch);
    } else {
        EXPECT_EQ(action, nullptr);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickOnEntry,
                         ::testing::Values(ClickCase{"a command", 3, true, ""},
                                           ClickCase{"the check item", 4, true, ""},
                                           ClickCase{"the disabled title", 1, false, "disabled"},
                                           ClickCase{"disabled", 3, false, "disabled"},
                                           ClickCase{"a separator", 2, false, "separator"},
                                           ClickCase{"a hidden action", 5, false, "hidden"},
                                           ClickCase{"removed from the menu", 4, false, "no entry 4"},
                                           ClickCase{"an id never given", 99, false, "no entry 99"},
                                           ClickCase{"id zero", 0, false, "no entry 0"}),
                         [](const ::testing::TestParamInfo<ClickCase>& param) {
                             std::string name;
                             for (const char c : param.param.what)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

TEST(MenuEntriesTest, AMenuThatIsGoneHasNoEntries) {
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QStringLiteral("Quit"));
    MenuEntries entries(*menu);
    ASSERT_EQ(entries.entries().size(), 1);
    menu.reset();
    EXPECT_TRUE(entries.entries().isEmpty());
    QString error;
    EXPECT_EQ(entries.actionFor(1, error), nullptr);
}

} // namespace
} // namespace kestrelbay
