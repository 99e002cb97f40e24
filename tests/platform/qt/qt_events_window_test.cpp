/*
 * Each test builds a real events window from the shared texts and a recorder of its events, then
 * reads the result back through the window's accessors and Qt's own properties. The recorder is
 * declared before the window, which is given it by reference, so it is destroyed after it. Reports
 * go in through showReport(), and the command band comes and goes through setCommands(). The
 * geometry checks share one rule: the text area ends 44 pixels above the bottom, and the separator
 * and buttons are placed from that bottom edge.
 */
#include "platform/qt/qt_events_window.h"
#include "platform/qt/qt_menu.h"
#include "support/qstring_printer.h"
#include "view_doubles.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace kestrelbay {
namespace {

using testing::eventsWindowTexts;
using testing::RecordingMenuEvents;
using testing::RecordingWindowEvents;

// An upper bound, not a delay: qWaitFor() returns as soon as its condition holds, so only a
// failing test waits the full five seconds.
constexpr int deadlineMs = 5000;

// A report long enough to scroll, its rule as wide as the real one.
std::string longReport(const std::string& newest) {
    std::string rule;
    // The rule character takes three bytes in UTF-8, so it is appended as a string and not as a
    // char: 60 characters make 180 bytes.
    for (int i = 0; i < 60; ++i)
        rule += "\u2500";
    std::string report = "STATISTICS\nTotal Events: 200\n" + rule + "\n" + newest + "\n";
    // 10 + i % 50 stays between 10 and 59, so each line has a valid two-digit second. At 11 pixels
    // a character, 200 lines are far taller than the 356 pixel text area, which forces a scroll
    // range.
    for (int i = 0; i < 200; ++i)
        report += "12:00:" + std::to_string(10 + i % 50) + "  Editor (test.editor)\n";
    return report;
}

TEST(QtEventsWindow, OpensCentredWithItsSizeTitleAndControls) {
    RecordingWindowEvents events;
    // The window is never shown here, so what follows is the state the constructor leaves.
    const QtEventsWindow window(eventsWindowTexts, events);
    EXPECT_EQ(window.size(), QSize(500, 400));
    EXPECT_EQ(window.minimumSize(), QSize(400, 300));
    EXPECT_EQ(window.windowTitle(), "Kestrelbay - Focus Monitor");
    EXPECT_TRUE(testing::centredOnScreen(window));
    EXPECT_FALSE(window.isOpen());

    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // Without this hint Qt adds its default title bar buttons; with it the window gets the ones
    // asked for, which is how the minimize button stays away.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    // Deletion on close would free a window that its owner still holds; in these tests it even
    // lives on the stack.
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));

    // An ASSERT, because the lines below index the buttons. Counting the children also shows that
    // there is no push button besides these three.
    ASSERT_EQ(window.findChildren<QPushButton*>().size(), 3);
    EXPECT_EQ(window.buttons()[0]->text(), QString::fromUtf8("\U0001F9EA Test Focus Steal"));
    EXPECT_EQ(window.buttons()[1]->text(), QString::fromUtf8("\U0001F5D1 Clear Events"));
    EXPECT_EQ(window.buttons()[2]->text(), QString::fromUtf8("\U0001F4E4 Export CSV"));
    EXPECT_EQ(window.commandBar(), nullptr);
    EXPECT_EQ(window.standaloneNotice(), nullptr);
}

TEST(QtEventsWindow, TextAreaIsAnEmptyReadOnlyFixedFontReport) {
    RecordingWindowEvents events;
    const QtEventsWindow window(eventsWindowTexts, events);
    const QPlainTextEdit* text = window.textView();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().isEmpty());
    EXPECT_TRUE(text->isReadOnly());
    // Compared with the system's fixed font and not with a family name, which differs between
    // machines.
    EXPECT_EQ(text->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(text->font().pixelSize(), 11);
    EXPECT_EQ(text->palette().color(QPalette::Text), window.palette().color(QPalette::WindowText));
    EXPECT_EQ(text->palette().color(QPalette::Base), window.palette().color(QPalette::Base));
    EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
    EXPECT_DOUBLE_EQ(text->document()->documentMargin(), 8.0);
}

TEST(QtEventsWindow, TheReportsRuleFitsOnOneLineAtTheOpeningWidth) {
    RecordingWindowEvents events;
    QtEventsWindow window(eventsWindowTexts, events);
    window.show();
    const QPlainTextEdit* text = window.textView();
    const QString rule(60, QChar(0x2500));
    // The room for text is the viewport less the document margin on both sides and less a vertical
    // scroll bar. The bar is taken off although the report is still empty, because a long report
    // brings it in. With a 500 pixel viewport and a 14 pixel bar, say, 500 - 16 - 14 leaves 470,
    // or about 7.8 pixels for each of the 60 characters.
    const int room = text->viewport()->width() - 2 * static_cast<int>(text->document()->documentMargin()) -
                     text->verticalScrollBar()->sizeHint().width();
    EXPECT_LE(text->fontMetrics().horizontalAdvance(rule), room);
}

TEST(QtEventsWindow, ButtonsKeepTheirPlaceWhileTheTextAreaFollowsTheSize) {
    RecordingWindowEvents events;
    QtEventsWindow window(eventsWindowTexts, events);
    window.show();
    ASSERT_EQ(window.separator()->frameShape(), QFrame::HLine);

    // The opening size, a larger one, then the minimum, so the layout is checked both growing and
    // shrinking.
    for (const QSize size : {QSize(500, 400), QSize(820, 610), QSize(400, 300)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        // The platform may deliver a resize later, so the geometry is read only once the text area
        // has followed.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.textView()->size() == QSize(size.width(), size.height() - 44); },
            deadlineMs));
        const int w = size.width();
        const int h = size.height();
        // At 500 by 400 the text area covers y 0 to 355, and the separator lies over its last row,
        // y 355. The buttons start at 364 and end at 392, with 8 pixels free above and below.
        EXPECT_EQ(window.textView()->geometry(), QRect(0, 0, w, h - 44));
        EXPECT_EQ(window.separator()->geometry(), QRect(0, h - 45, w, 1));
        // Across, the buttons have gaps of 8: 10 + 140 + 8 = 158 and 158 + 110 + 8 = 276. The last
        // ends at 396, just inside the minimum width of 400.
        EXPECT_EQ(window.buttons()[0]->geometry(), QRect(10, h - 36, 140, 28));
        EXPECT_EQ(window.buttons()[1]->geometry(), QRect(158, h - 36, 110, 28));
        EXPECT_EQ(window.buttons()[2]->geometry(), QRect(276, h - 36, 120, 28));
    }
}

// Whether or not the report changed since the last time, showing it drops
// the selection and brings the view back to the top; an unchanged text
// leaves the document, and so its layout, alone.
TEST(QtEventsWindow, EveryReportIsShownFromTheTopUnselected) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed text" : "unchanged text");
        RecordingWindowEvents events;
        QtEventsWindow window(eventsWindowTexts, events);
        window.show();
        window.showReport(longReport("12:01:00  Mail (test.mail)"));
        QPlainTextEdit* text = window.textView();
        QTextCursor selection = text->textCursor();
        // The first call moves both ends of the cursor to 30; KeepAnchor then moves only one end,
        // so 30 to 300 is selected.
        selection.setPosition(30);
        selection.setPosition(300, QTextCursor::KeepAnchor);
        text->setTextCursor(selection);
        QScrollBar* bar = text->verticalScrollBar();
        // Without a range to scroll, the later check that the bar is back at its minimum would
        // pass by itself.
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(bar->maximum());
        const std::string next =
            longReport(changed ? "12:02:00  Browser (test.browser)" : "12:01:00  Mail (test.mail)");
        // The spy starts after the first report, so it counts only the edits of the second.
        // Setting an equal text anew would also emit contentsChange, so an empty spy shows the
        // document was not touched.
        QSignalSpy edits(text->document(), &QTextDocument::contentsChange);

        window.showReport(next);
        EXPECT_EQ(text->toPlainText(), QString::fromStdString(next));
        EXPECT_FALSE(text->textCursor().hasSelection());
        EXPECT_EQ(text->textCursor().position(), 0);
        EXPECT_EQ(bar->value(), bar->minimum());
        EXPECT_EQ(edits.isEmpty(), !changed);
        // Edits in place must not pile up for an undo nobody can reach.
        EXPECT_FALSE(text->document()->isUndoAvailable());
    }
}

TEST(QtEventsWindow, ButtonsAndClosingAreReported) {
    RecordingWindowEvents events;
    QtEventsWindow window(eventsWindowTexts, events);
    window.present();
    ASSERT_TRUE(window.isOpen());
    // The buttons are clicked in the order they are shown, and the whole list of calls is compared
    // below, so an extra, missing or doubled event fails too.
    for (QPushButton* button : window.buttons())
        button->click();
    window.close();
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(events.calls, (std::vector<std::string>{"steal", "clear", "export", "closed"}));
}

TEST(QtEventsWindow, CommandsComeInABandAboveTheReportAndGoAgain) {
    RecordingMenuEvents menuEvents;
    QtMenu menu("Kestrelbay", menuEvents);
    RecordingWindowEvents events;
    QtEventsWindow window(eventsWindowTexts, events);
    window.show();
    const std::string notice = "There is no system tray on this desktop, so this window holds every "
                               "command of Kestrelbay. Closing it quits Kestrelbay.";

    // The pointer turns null if the menu is destroyed but does not keep it alive, so the last line
    // can tell whether removing the band deleted it.
    const QPointer<QMenu> watchedMenu(&menu.menu());
    window.setCommands(&menu, notice);
    ASSERT_NE(window.commandBar(), nullptr);
    ASSERT_NE(window.standaloneNotice(), nullptr);
    ASSERT_EQ(window.commandBar()->actions().size(), 1);
    EXPECT_EQ(window.commandBar()->actions()[0]->menu(), &menu.menu());
    EXPECT_EQ(window.standaloneNotice()->text(), QString::fromStdString(notice));
    // Measured, not fixed, because the heights of the menu bar and the notice depend on the style
    // and the font.
    const int band = window.commandBar()->height() + window.standaloneNotice()->height();
    EXPECT_GT(band, 0);
    // The report keeps the room it had; the band comes on top.
    EXPECT_EQ(window.size(), QSize(500, 400 + band));
    EXPECT_EQ(window.minimumSize(), QSize(400, 300 + band));
    EXPECT_EQ(window.standaloneNotice()->geometry().top(), window.commandBar()->height());
    EXPECT_EQ(window.textView()->geometry(), QRect(0, band, 500, 400 - 44));
    EXPECT_EQ(window.buttons()[0]->geometry(), QRect(10, band + 400 - 36, 140, 28));

    // Given again, the band is made anew, not doubled. The old one goes once
    // the event at hand is done: a command of its menu may be running.
    window.setCommands(&menu, notice);
    // The old bar is still a child, waiting for its deferred deletion, beside the new one.
    EXPECT_EQ(window.findChildren<QMenuBar*>().size(), 2);
    // Pending deletions are delivered by name here, since no event loop is running that would do
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChildren<QMenuBar*>().size(), 1);
    EXPECT_EQ(window.size(), QSize(500, 400 + band));

    // A null menu takes the band away. The accessors turn null at once, before the old widgets are
    // deleted.
    window.setCommands(nullptr, "");
    EXPECT_EQ(window.commandBar(), nullptr);
    EXPECT_EQ(window.standaloneNotice(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<QMenuBar*>().isEmpty());
    EXPECT_EQ(window.size(), QSize(500, 400));
    EXPECT_EQ(window.minimumSize(), QSize(400, 300));
    EXPECT_EQ(window.textView()->geometry(), QRect(0, 0, 500, 400 - 44));
    // The menu is the tray's and stays.
    EXPECT_FALSE(watchedMenu.isNull());
}

} // namespace
} // namespace kestrelbay
