/*
 * Exercises the about dialog as a window that is built hidden, presented, closed and presented
 * again. Both tests build it from the same content and look its parts up as child widgets by
 * object name or type, so those object names are part of what the dialog must keep.
 */
#include "platform/qt/qt_about_dialog.h"
#include "support/qstring_printer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

const AboutContent content{"About Kestrelbay",
                           "Kestrelbay",
                           "Version 9.8.7",
                           "Records every change of the active application and marks quick switches, which "
                           "may be focus steals.",
                           "Kestrelbay icon",
                           "Close"};

// A missing label gives an empty string, so the comparison fails with a readable message instead
// of a null pointer being followed.
QString labelText(const QWidget& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

TEST(QtAboutDialog, ShowsIconNameVersionAndPurposeInFront) {
    QtAboutDialog dialog(content);
    EXPECT_FALSE(dialog.isVisible());
    dialog.present();
    EXPECT_TRUE(dialog.isVisible());
    // The window system grants activation asynchronously, so the test waits for it before it asks
    // which window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::activeWindow(), &dialog);

    EXPECT_EQ(dialog.windowTitle(), "About Kestrelbay");
    EXPECT_EQ(labelText(dialog, "name"), "Kestrelbay");
    EXPECT_EQ(labelText(dialog, "version"), "Version 9.8.7");
    EXPECT_EQ(labelText(dialog, "summary"), QString::fromStdString(content.summary));
    const auto* icon = dialog.findChild<QLabel*>("icon");
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->accessibleName(), "Kestrelbay icon");
    EXPECT_FALSE(dialog.windowIcon().isNull());
    // Nothing in it grows, so neither does the window.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST(QtAboutDialog, CloseHidesItForTheNextTime) {
    QtAboutDialog dialog(content);
    dialog.present();
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    // Exactly one button is expected, which makes first() the close button.
    ASSERT_EQ(buttons->buttons().size(), 1);
    QAbstractButton* close = buttons->buttons().first();
    EXPECT_EQ(close->text(), "Close");
    close->click();
    EXPECT_FALSE(dialog.isVisible());

    // The same object is presented again: closing must neither destroy it nor clear its labels.
    dialog.present();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(labelText(dialog, "version"), "Version 9.8.7");
}

} // namespace
} // namespace kestrelbay
