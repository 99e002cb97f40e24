/*
 * One test follows the steal test window through its life: built hidden, presented, active, and
 * gone once its owner destroys it. In between it checks that the window is fixed in size, stays on
 * top and offers no title bar buttons.
 */
#include "platform/qt/qt_steal_test_window.h"
#include "support/qstring_printer.h"
#include "view_doubles.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrelbay {
namespace {

// The title is also what visibleTestWindows() looks for, so the two must agree.
const StealTestTexts texts{"Focus Steal Test",
                           "Testing Focus Steal\n\nThis window will close automatically."};

int visibleTestWindows() {
    int count = 0;
    // Qt lists hidden top-level widgets too, hence the check for visibility beside the title.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Focus Steal Test")
            ++count;
    return count;
}

TEST(QtStealTestWindow, IsASmallWindowOnTopThatTakesTheFocus) {
    auto stealer = std::make_unique<QtStealTestWindow>(texts);
    EXPECT_FALSE(stealer->isVisible());
    stealer->present();
    EXPECT_TRUE(stealer->isVisible());
    // Activation arrives as an event, so it is waited for.
    EXPECT_TRUE(QTest::qWaitForWindowActive(stealer.get()));
    EXPECT_EQ(stealer->windowTitle(), "Focus Steal Test");
    EXPECT_EQ(stealer->size(), QSize(300, 150));
    // Equal limits keep the user from resizing it.
    EXPECT_EQ(stealer->minimumSize(), stealer->maximumSize());
    EXPECT_TRUE(testing::centredOnScreen(*stealer));
    const Qt::WindowFlags flags = stealer->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    const QLabel* label = stealer->label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Testing Focus Steal\n\nThis window will close automatically.");
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    // A margin of 20 on each side: 300 - 40 = 260 and 150 - 40 = 110.
    EXPECT_EQ(label->geometry(), QRect(20, 20, 260, 110));
    EXPECT_EQ(label->backgroundRole(), QPalette::Base);
    EXPECT_EQ(visibleTestWindows(), 1);

    stealer.reset();
    EXPECT_EQ(visibleTestWindows(), 0);
}

} // namespace
} // namespace kestrelbay
