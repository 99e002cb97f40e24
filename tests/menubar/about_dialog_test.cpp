/*
 * Checks the About dialog through a real controller built on test doubles: what it shows, that a
 * second request brings back the same window, and that it ends with its controller. The tests find
 * the dialog among the application's top-level widgets, so they see it just as Qt does.
 */
#include "build_info.h"
#include "controller_fixture.h"
#include "menubar/about_dialog.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using testing::ControllerFixture;

// Hidden dialogs are found too, so one that was closed but not destroyed still counts.
QList<AboutDialog*> aboutDialogs() {
    QList<AboutDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AboutDialog*>(widget))
            found.append(dialog);
    return found;
}

// A missing label reads as empty text, which fails the comparison instead of crashing the test.
QString labelText(const QWidget& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

TEST(About, ShowsIconNameVersionAndPurposeInFront) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    testing::menuItem(*controller.menu, "About Kestrelbay")->trigger();

    ASSERT_EQ(aboutDialogs().size(), 1);
    AboutDialog& dialog = *aboutDialogs().front();
    EXPECT_TRUE(dialog.isVisible());
    QCoreApplication::processEvents(); // activation arrives as a window-system event
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    EXPECT_EQ(labelText(dialog, "name"), "Kestrelbay");
    EXPECT_EQ(labelText(dialog, "version"), QStringLiteral("Version ") + QLatin1String(applicationVersion));
    EXPECT_TRUE(labelText(dialog, "summary").contains("active application"));
    const auto* icon = dialog.findChild<QLabel*>("icon");
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_FALSE(dialog.windowIcon().isNull());
}

TEST(About, ShowingAgainReusesTheOneWindow) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    controller.showAbout();
    aboutDialogs().front()->close();
    controller.showAbout();
    // A new dialog made beside the closed one would give two here.
    ASSERT_EQ(aboutDialogs().size(), 1);
    EXPECT_TRUE(aboutDialogs().front()->isVisible());
}

TEST(About, GoesWithTheController) {
    ControllerFixture f;
    f.start().showAbout();
    f.controller.reset();
    // No events are processed after the reset, so the dialog must be destroyed at once; a
    // deleteLater() would still be pending.
    EXPECT_TRUE(aboutDialogs().isEmpty());
}

} // namespace
} // namespace kestrelbay
