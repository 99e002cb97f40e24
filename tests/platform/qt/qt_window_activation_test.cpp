/*
 * These tests cover how a window is brought forward and how whenActive() answers: false at once
 * for a hidden window, true when the focus arrives, false after a wait when it doesn't. The first
 * test runs for both the events window and the About window through their common WindowView. The
 * second needs another window that holds the focus.
 */
#include "platform/qt/qt_front_end.h"
#include "support/qstring_printer.h"
#include "view_doubles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrelbay {
namespace {

constexpr int deadlineMs = 5000;

// Each window of ours that the user interface brings forward.
struct WindowKind {
    const char* label;
    const char* title;
    // Returns the common base, so one test body serves both windows; About has no use for the
    // events.
    std::function<std::unique_ptr<WindowView>(QtFrontEnd&, EventsWindowEvents&)> make;
};

class QtWindowActivation : public ::testing::TestWithParam<WindowKind> {};

TEST_P(QtWindowActivation, PresentedItIsActiveAndListedAsOurs) {
    // Set before the window is made; ownWindow() must report this process-wide name as its appId.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrelbay.Kestrelbay"));
    QtFrontEnd frontEnd;
    testing::RecordingWindowEvents events;
    const auto window = GetParam().make(frontEnd, events);
    // The cast throws if the view is not itself a widget, which fails the test.
    auto& widget = dynamic_cast<QWidget&>(*window);

    // Empty means not heard yet, which a plain bool could not tell from false. No events are
    // processed before the check, so the answer must come within the call itself.
    std::optional<bool> early;
    window->whenActive([&](bool active) { early = active; });
    // Not on screen: no wait for what cannot happen.
    EXPECT_EQ(early, false);

    window->present();
    EXPECT_TRUE(widget.isVisible());
    std::optional<bool> heard;
    int calls = 0;
    window->whenActive([&](bool active) {
        heard = active;
        ++calls;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.has_value(); }, deadlineMs));
    EXPECT_EQ(heard, true);
    EXPECT_EQ(QApplication::activeWindow(), &widget);

    const OwnWindow own = window->ownWindow();
    EXPECT_EQ(own.appId, "com.kestrelbay.Kestrelbay");
    EXPECT_EQ(own.title, GetParam().title);
    EXPECT_EQ(own.pid, static_cast<std::uint32_t>(QCoreApplication::applicationPid()));

    // Once only, even as the focus comes and goes.
    QWidget other;
    // Another window takes the focus first, so that the next present() is a real second
    // activation; the callback must not hear of it.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->present();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    EXPECT_EQ(calls, 1);
}

// A window on screen that the focus never reaches is given up on after a
// few seconds.
TEST(QtWindowActivation, AWindowLeftInactiveIsGivenUpOn) {
    QtFrontEnd frontEnd;
    testing::RecordingWindowEvents events;
    const auto window = frontEnd.makeEventsWindow(testing::eventsWindowTexts, events);
    window->present();
    QWidget other;
    other.show();
    other.activateWindow();
    // Waiting here keeps the window's own activation by present() from answering true below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    std::optional<bool> heard;
    window->whenActive([&](bool active) { heard = active; });
    // An answer already here would mean the visible window was treated like a hidden one.
    EXPECT_FALSE(heard.has_value());
    // Up to 15 seconds, since this has to outlast the window's own wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.has_value(); }, 3 * deadlineMs));
    EXPECT_EQ(heard, false);
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, QtWindowActivation,
    ::testing::Values(WindowKind{"Events", "Kestrelbay - Focus Monitor",
                                 [](QtFrontEnd& frontEnd, EventsWindowEvents& events) {
                                     return std::unique_ptr<WindowView>(
                                         frontEnd.makeEventsWindow(testing::eventsWindowTexts, events));
                                 }},
                      WindowKind{"About", "About Kestrelbay",
                                 [](QtFrontEnd& frontEnd, EventsWindowEvents&) {
                                     return frontEnd.makeAbout({"About Kestrelbay", "Kestrelbay", "Version 1",
                                                                "Records.", "Icon", "Close"});
                                 }}),
    [](const auto& kind) { return std::string(kind.param.label); });

} // namespace
} // namespace kestrelbay
