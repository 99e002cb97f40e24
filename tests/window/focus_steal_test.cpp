/*
 * Exercises the small window that the first button of an events window opens, and the second it
 * lives for. The tests press the button from code, watch the new window through a QPointer, and
 * let QTest's waits run the event loop until that pointer turns null. They also press again while
 * it is open, and close or destroy the events window in the meantime.
 */
#include "support/window_fixture.h"
#include "window/events_window_command.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using testing::WindowFixture;

constexpr int deadlineMs = 5000;

void pressTest(FocusWindow& window) {
    window.findChildren<QPushButton*>().at(0)->click();
}

// Counts by title over all top-level widgets, so a duplicate is found even though testStealer()
// can name only one window.
int visibleTestWindows() {
    int count = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Focus Steal Test")
            ++count;
    return count;
}

TEST(FocusSteal, ShowsOneSmallWindowOnTopThatClosesItselfAfterASecond) {
    WindowFixture f;
    const auto window = createEventsWindow(f.monitor, f.services);
    window->show();
    const std::size_t records = f.monitor->records.size();

    // Started before the press, so the measured time cannot come out shorter than the window's
    // real lifetime.
    QElapsedTimer sincePress;
    sincePress.start();
    pressTest(*window);
    const QPointer<QWidget> stealer = window->testStealer();
    ASSERT_FALSE(stealer.isNull());
    EXPECT_TRUE(stealer->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(stealer.data()));
    EXPECT_EQ(stealer->windowTitle(), "Focus Steal Test");
    EXPECT_EQ(stealer->size(), QSize(300, 150));
    EXPECT_TRUE(testing::centredOnScreen(*stealer));
    const Qt::WindowFlags flags = stealer->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    const QLabel* label = stealer->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Testing Focus Steal\n\nThis window will close automatically.");
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->geometry(), QRect(20, 20, 260, 110));
    EXPECT_EQ(label->backgroundRole(), QPalette::Base);

    pressTest(*window);
    EXPECT_EQ(window->testStealer(), stealer.data());
    EXPECT_EQ(visibleTestWindows(), 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return stealer.isNull(); }, deadlineMs));
    EXPECT_EQ(window->testStealer(), nullptr);
    // A coarse Qt timer may fire 5% early, at 950 ms for an interval of 1000, hence a bound below
    // the full second.
    EXPECT_GE(sincePress.elapsed(), 900); // never early; how late depends on the machine
    EXPECT_EQ(visibleTestWindows(), 0);
    EXPECT_EQ(f.monitor->records.size(), records);

    // Once the first window has gone, the button must work again. Waiting for this one to close as
    // well leaves nothing on screen for the next test.
    pressTest(*window);
    EXPECT_NE(window->testStealer(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->testStealer() == nullptr; }, deadlineMs));
}

TEST(FocusSteal, ClosingTheEventsWindowLeavesTheTestToFinish) {
    WindowFixture f;
    const auto window = createEventsWindow(f.monitor, f.services);
    window->show();
    pressTest(*window);
    const QPointer<QWidget> stealer = window->testStealer();
    window->close();
    // close() only hides the events window, which this test still owns, so the small window has to
    // outlive the hiding and run out its own time.
    ASSERT_FALSE(stealer.isNull());
    EXPECT_TRUE(stealer->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return stealer.isNull(); }, deadlineMs));
}

TEST(FocusSteal, DestroyingTheEventsWindowTakesItsTestAlong) {
    WindowFixture f;
    auto doomed = createEventsWindow(f.monitor, f.services);
    const auto survivor = createEventsWindow(f.monitor, f.services);
    pressTest(*doomed);
    // Pressed second, so that waiting for this window to close keeps the event loop running past
    // the time when the first one's close was due.
    pressTest(*survivor);
    const QPointer<QWidget> orphan = doomed->testStealer();
    ASSERT_FALSE(orphan.isNull());

    doomed.reset();
    EXPECT_TRUE(orphan.isNull());
    // The destroyed window's pending close falls due meanwhile and must find nothing to run on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return survivor->testStealer() == nullptr; }, deadlineMs));
}

} // namespace
} // namespace kestrelbay
