/*
 * Checks that presentEventsWindow keeps one window in the caller's slot: a second call while it is
 * open leaves the same object there, and a call after close() puts a fresh one in its place. A
 * fresh window starts with empty text, which tells it apart from a reused one.
 */
#include "support/window_fixture.h"
#include "window/events_window_command.h"
#include "window/report_text.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using testing::WindowFixture;

constexpr int deadlineMs = 5000;

TEST(EventsWindowCommand, ReusesAnOpenWindowAndReplacesAClosedOne) {
    WindowFixture f;
    f.monitor->handleActivation({RunningApplication{"Editor", "test.editor"}});
    std::unique_ptr<FocusWindow> slot;

    presentEventsWindow(slot, f.monitor, f.services);
    ASSERT_NE(slot, nullptr);
    // The QPointer turns null when the window is destroyed, so it can still be asked after the
    // slot has received another window.
    const QPointer<FocusWindow> first = slot.get();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(first.data()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->textView()->toPlainText().isEmpty(); }, deadlineMs));

    presentEventsWindow(slot, f.monitor, f.services);
    EXPECT_EQ(slot.get(), first.data());
    EXPECT_FALSE(first->textView()->toPlainText().isEmpty()); // not rebuilt

    first->close();
    presentEventsWindow(slot, f.monitor, f.services);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->isVisible());
    EXPECT_EQ(slot->size(), QSize(500, 400));
    EXPECT_TRUE(slot->textView()->toPlainText().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return slot->textView()->toPlainText() == QString::fromStdString(reportText(*f.monitor)); },
        deadlineMs));
}

} // namespace
} // namespace kestrelbay
