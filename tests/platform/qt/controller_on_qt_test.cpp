// The controller over the real Qt front end and main loop: what only the
// pieces together show (the menu's shortcuts reach the commands, closing the
// only window and Quit end the event loop, the rebuild keeps the QActions).
#include "platform/icu/icu_date_formatting.h"
#include "platform/icu/icu_text_comparison.h"
#include "platform/qt/qt_events_window.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_main_loop.h"
#include "platform/qt/qt_menu.h"
#include "support/fake_activation_source.h"
#include "support/fake_clock.h"
#include "support/fake_file_opener.h"
#include "support/fake_file_writer.h"
#include "support/fake_login_item_service.h"
#include "support/fake_tray_hosts.h"
#include "support/scripted_dialogs.h"
#include "ui/simple_menu_bar_controller.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace kestrelbay {
namespace {

struct QtController {
    QtController() : dates("en_US", "UTC") {}

    SimpleMenuBarController& start() {
        controller = std::make_unique<SimpleMenuBarController>(
            PlatformServices{source, clock, dates, text, dialogs, opener, writer, log, warnings, loginItem,
                             trayHosts, frontEnd, loop});
        return *controller;
    }
    QMenu& menu() const { return static_cast<QtMenu&>(*controller->menu).menu(); }
    QtEventsWindow& window() const { return static_cast<QtEventsWindow&>(*controller->eventsWindow->view()); }

    testing::FakeActivationSource source;
    testing::FakeClock clock;
    IcuDateFormatting dates;
    IcuTextComparison text;
    testing::ScriptedDialogs dialogs;
    testing::FakeFileOpener opener;
    testing::FakeFileWriter writer;
    std::ostringstream log;
    std::ostringstream warnings;
    testing::FakeLoginItemService loginItem;
    testing::FakeTrayHosts trayHosts; // none: the events window carries the commands
    QtFrontEnd frontEnd;
    QtMainLoop loop;
    std::unique_ptr<SimpleMenuBarController> controller;
};

// Runs the event loop until something quits it; 99 when nothing does.
int exitStatusAfter(const std::function<void()>& action) {
    QTimer::singleShot(0, action);
    QTimer::singleShot(10000, [] { QApplication::exit(99); });
    return QApplication::exec();
}

TEST(ControllerOnQt, TheWindowWithoutATrayCarriesTheMenuItself) {
    QtController f;
    f.start();
    QtEventsWindow& window = f.window();
    ASSERT_NE(window.commandBar(), nullptr);
    const QList<QAction*> bar = window.commandBar()->actions();
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(bar.first()->menu(), &f.menu());
    EXPECT_EQ(f.menu().actions().size(), 12);

    // A rebuild changes the count line in place: the same QActions.
    const QList<QAction*> before = f.menu().actions();
    f.source.activate("Editor");
    f.controller->updateMenu();
    EXPECT_EQ(f.menu().actions(), before);
    EXPECT_EQ(f.menu().actions().at(1)->text().toStdString(), "Monitoring Active \u2022 1 events");
}

TEST(ControllerOnQt, ClosingTheOnlyWindowQuitsAsQuitDoes) {
    QtController f;
    f.start();
    EXPECT_EQ(exitStatusAfter([&] { f.window().close(); }), 0);
}

// The window's shortcuts are the menu's: each runs its command from the window.
struct Shortcut {
    const char* label;
    Qt::Key key;
};

class WindowShortcuts : public ::testing::TestWithParam<Shortcut> {};

TEST_P(WindowShortcuts, RunTheirCommandFromTheWindow) {
    QtController f;
    f.start();
    QtEventsWindow& window = f.window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const Qt::Key key = GetParam().key;
    if (key == Qt::Key_Q) {
        EXPECT_EQ(exitStatusAfter([&] { QTest::keyClick(&window, key, Qt::ControlModifier); }), 0);
        return;
    }
    f.source.activate("Editor");                             // something to export
    f.dialogs.savePanelAnswers.push_back(SavePanelResult{}); // Ctrl+X: the user cancels
    QTest::keyClick(&window, key, Qt::ControlModifier);
    if (key == Qt::Key_T) {
        ASSERT_EQ(f.dialogs.alerts.size(), 1u);
        EXPECT_EQ(f.dialogs.alerts.front().messageText, "Test Entry Added");
    } else if (key == Qt::Key_X) {
        EXPECT_EQ(f.dialogs.savePanels.size(), 1u);
    } else {
        EXPECT_EQ(&f.window(), &window);
        EXPECT_TRUE(window.isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowShortcuts,
                         ::testing::Values(Shortcut{"ShowEvents", Qt::Key_E},
                                           Shortcut{"TestEntry", Qt::Key_T}, Shortcut{"Export", Qt::Key_X},
                                           Shortcut{"Quit", Qt::Key_Q}),
                         [](const auto& shortcut) { return std::string(shortcut.param.label); });

// Qt flips a checkable action by itself when it is triggered: the check must
// still show what the login item says, after a failure too.
class LaunchAtLoginCheck : public ::testing::TestWithParam<bool> {};

TEST_P(LaunchAtLoginCheck, ShowsTheLoginItemAfterAToggle) {
    const bool fails = GetParam();
    QtController f;
    if (fails)
        f.loginItem.failure = "Permission denied";
    f.start();
    QAction* launch = f.menu().actions().at(9);
    ASSERT_EQ(launch->text(), "Launch at Login");
    ASSERT_FALSE(launch->isChecked());
    launch->trigger();
    EXPECT_EQ(launch->isChecked(), !fails);
    EXPECT_EQ(f.dialogs.alerts.size(), fails ? 1u : 0u);
    launch->trigger();
    EXPECT_FALSE(launch->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LaunchAtLoginCheck, ::testing::Bool(),
                         [](const auto& fails) { return std::string(fails.param ? "Fails" : "Succeeds"); });

TEST(ControllerOnQt, TheEventsWindowShowsTheReportAtItsFirstTick) {
    QtController f;
    f.trayHosts.present = true;
    f.start();
    f.source.activate("Editor");
    f.controller->showEventsWindow();
    QPlainTextEdit* text = f.window().textView();
    EXPECT_TRUE(text->toPlainText().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().contains("Editor"); }, 5000));
    EXPECT_EQ(f.window().commandBar(), nullptr);
}

} // namespace
} // namespace kestrelbay
