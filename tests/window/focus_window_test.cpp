/*
 * Checks the events window's layout, text, periodic refresh and buttons against a monitor that the
 * tests feed by hand. record() moves the fixture's clock and reports an activation, and reportOf()
 * gives the text the window should then show, so most wording is compared with reportText instead
 * of being spelled out. The gaps between switches come from the fixture's clock, but refresh ticks
 * need real time: tests either run the event loop until the text arrives or call refreshContent()
 * themselves.
 */
#include "support/window_fixture.h"
#include "window/events_window_command.h"
#include "window/report_text.h"

#include <QFontDatabase>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using testing::WindowFixture;

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds. With a refresh
// every 1000 ms it leaves room for several ticks on a slow machine.
constexpr int deadlineMs = 5000;

QString reportOf(const SimpleFocusMonitor& monitor) {
    return QString::fromStdString(reportText(monitor));
}

// The tests pick buttons by position in this list: 0 is Test Focus Steal, 1 is Clear Events, 2 is
// Export CSV. The first test below pins that order, so a button added in between shifts the
// indexes everywhere.
QList<QPushButton*> buttonsOf(const FocusWindow& window) {
    return window.findChildren<QPushButton*>();
}

// The clock moves before the activation is reported, so `after` is the gap in seconds since the
// previous record. "Mail" is reported with the identifier "test.Mail".
void record(WindowFixture& f, const char* name, double after = 3.0) {
    f.clock.advance(after);
    f.monitor->handleActivation({RunningApplication{name, std::string("test.") + name}});
}

TEST(FocusWindow, OpensCentredWithItsSizeTitleAndControls) {
    WindowFixture f;
    const auto window = createEventsWindow(f.monitor, f.services);
    EXPECT_EQ(window->size(), QSize(500, 400));
    EXPECT_EQ(window->minimumSize(), QSize(400, 300));
    EXPECT_EQ(window->windowTitle(), "Kestrelbay - Focus Monitor");
    EXPECT_TRUE(testing::centredOnScreen(*window));

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    // The tests hold the window through an owning pointer; if Qt deleted it on close, that pointer
    // would dangle.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));

    const QList<QPushButton*> buttons = buttonsOf(*window);
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), QString::fromUtf8("\U0001F9EA Test Focus Steal"));
    EXPECT_EQ(buttons[1]->text(), QString::fromUtf8("\U0001F5D1 Clear Events"));
    EXPECT_EQ(buttons[2]->text(), QString::fromUtf8("\U0001F4E4 Export CSV"));
}

TEST(FocusWindow, TextAreaIsAReadOnlyFixedFontReport) {
    WindowFixture f;
    const auto window = createEventsWindow(f.monitor, f.services);
    const QPlainTextEdit* text = window->textView();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(text->font().pixelSize(), 11);
    EXPECT_EQ(text->palette().color(QPalette::Text), window->palette().color(QPalette::WindowText));
    EXPECT_EQ(text->palette().color(QPalette::Base), window->palette().color(QPalette::Base));
    EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
    // The margin is read after a refresh, so a refresh that lost the setting would show up here.
    window->refreshContent();
    EXPECT_DOUBLE_EQ(text->document()->documentMargin(), 8.0);
}

TEST(FocusWindow, TheReportsRuleFitsOnOneLineAtTheOpeningWidth) {
    WindowFixture f;
    const auto window = createEventsWindow(f.monitor, f.services);
    window->show();
    const QPlainTextEdit* text = window->textView();
    const QString rule(60, QChar(0x2500));
    // The width left for text is the viewport less the margin on both sides and a vertical scroll
    // bar. The bar is subtracted although the empty window may not show one, because a long report
    // will. With a viewport of 500 and a margin of 8, that is 484 less the bar.
    const int room = text->viewport()->width() - 2 * static_cast<int>(text->document()->documentMargin()) -
                     text->verticalScrollBar()->sizeHint().width();
    EXPECT_LE(text->fontMetrics().horizontalAdvance(rule), room);
}

TEST(FocusWindow, ButtonsKeepTheirPlaceWhileTheTextAreaFollowsTheSize) {
    WindowFixture f;
    const auto window = createEventsWindow(f.monitor, f.services);
    window->show();
    const QFrame* separator = nullptr;
    // The text area is a QFrame as well and turns up in this list, so the separator is recognised
    // by its line shape.
    for (const QFrame* frame : window->findChildren<QFrame*>())
        if (frame->frameShape() == QFrame::HLine)
            separator = frame;
    ASSERT_NE(separator, nullptr);

    // The opening size, a larger one, then the minimum, so both growing and shrinking are covered.
    // At a width of 400 the last button ends at 276 + 120 = 396 and still fits.
    for (const QSize size : {QSize(500, 400), QSize(820, 610), QSize(400, 300)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window->resize(size);
        // The children may be laid out only once the event loop runs, so the text area reaching
        // its new size is the sign that the other geometries can be read.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->textView()->size() == QSize(size.width(), size.height() - 44); },
            deadlineMs));
        const int w = size.width();
        const int h = size.height();
        EXPECT_EQ(window->textView()->geometry(), QRect(0, 0, w, h - 44));
        // The separator lies over the last pixel row of the text area: at a height of 400 the text
        // fills rows 0 to 355 and the line is drawn at 355. The buttons then span 364 to 391,
        // which leaves 8 pixels below them.
        EXPECT_EQ(separator->geometry(), QRect(0, h - 45, w, 1));
        const QList<QPushButton*> buttons = buttonsOf(*window);
        EXPECT_EQ(buttons[0]->geometry(), QRect(10, h - 36, 140, 28));
        EXPECT_EQ(buttons[1]->geometry(), QRect(158, h - 36, 110, 28));
        EXPECT_EQ(buttons[2]->geometry(), QRect(276, h - 36, 120, 28));
    }
}

TEST(FocusWindow, ShowsNothingUntilTheFirstTickThenTheReport) {
    WindowFixture f;
    record(f, "Editor");
    record(f, "Mail", 1.0);
    const auto window = createEventsWindow(f.monitor, f.services);
    window->show();
    // Handles what show() queued, but returns long before the one-second timer is due, so the text
    // must still be empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->textView()->toPlainText().isEmpty());
    ASSERT_NE(window->refreshTimer(), nullptr);
    EXPECT_EQ(window->refreshTimer()->interval(), 1000);
    EXPECT_TRUE(window->refreshTimer()->isActive());

    EXPECT_TRUE(QTest::qWaitFor([&] { return window->textView()->toPlainText() == reportOf(*f.monitor); },
                                deadlineMs));
    // Later activations show up at a later tick.
    record(f, "Browser");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->textView()->toPlainText() == reportOf(*f.monitor); },
                                deadlineMs));
}

// Whether or not the store changed since the last tick, every refresh drops
// the selection and brings the view back to the top; an unchanged text
// leaves the document, and so its layout, alone.
TEST(FocusWindow, EveryRefreshReturnsToTheTopUnselected) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed text" : "unchanged text");
        WindowFixture f;
        // Mail for 0, Editor for 1 and 2, Mail again for 3, and so on. The number matters only in
        // that the report must outgrow the view, which the check on the bar's maximum confirms.
        for (int i = 0; i < 200; ++i)
            record(f, i % 3 ? "Editor" : "Mail");
        const auto window = createEventsWindow(f.monitor, f.services);
        window->show();
        window->refreshContent();
        QPlainTextEdit* text = window->textView();
        QTextCursor selection = text->textCursor();
        // The first call moves both ends of the selection to 30, the second moves only the cursor
        // to 300, so there is a selection for the refresh to drop.
        selection.setPosition(30);
        selection.setPosition(300, QTextCursor::KeepAnchor);
        text->setTextCursor(selection);
        QScrollBar* bar = text->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(bar->maximum());
        if (changed)
            record(f, "Browser");
        // Created after the setup, so it sees only the edits made by the refresh that follows.
        QSignalSpy edits(text->document(), &QTextDocument::contentsChange);

        window->refreshContent();
        EXPECT_EQ(text->toPlainText(), reportOf(*f.monitor));
        EXPECT_FALSE(text->textCursor().hasSelection());
        EXPECT_EQ(text->textCursor().position(), 0);
        EXPECT_EQ(bar->value(), bar->minimum());
        // With unchanged text the spy must have stayed empty; with the added record it must not.
        EXPECT_EQ(edits.isEmpty(), !changed);
        // Edits in place must not pile up for an undo nobody can reach.
        EXPECT_FALSE(text->document()->isUndoAvailable());
    }
}

TEST(FocusWindow, ClearEmptiesTheListAtOnceButKeepsTheLastSwitch) {
    WindowFixture f;
    record(f, "Editor");
    record(f, "Mail");
    const auto window = createEventsWindow(f.monitor, f.services);
    window->refreshContent();
    const auto lastApp = f.monitor->lastAppName;
    const auto lastTime = f.monitor->lastSwitchTime;

    buttonsOf(*window)[1]->click();
    EXPECT_TRUE(f.monitor->records.empty());
    EXPECT_EQ(window->textView()->toPlainText(), reportOf(*f.monitor));
    EXPECT_TRUE(window->textView()->toPlainText().contains("No events recorded yet."));
    EXPECT_EQ(f.monitor->lastAppName, lastApp);
    EXPECT_EQ(f.monitor->lastSwitchTime, lastTime);

    // Only one second after Mail. The list is empty by now, so the quick-switch mark can come only
    // from the last switch, which Clear has to leave in place.
    record(f, "Browser", 1.0);
    ASSERT_EQ(f.monitor->records.size(), 1u);
    EXPECT_TRUE(f.monitor->records.front().isQuickSwitch);
}

TEST(FocusWindow, WithoutItsMonitorClearAndRefreshChangeNothing) {
    WindowFixture f;
    record(f, "Editor");
    // Moved out of the fixture, so that the reset below gives up the test's last handle on the
    // monitor while the window lives on.
    auto owned = std::move(f.monitor);
    const auto window = createEventsWindow(owned, f.services);
    window->refreshContent();
    const QString shown = window->textView()->toPlainText();
    ASSERT_FALSE(shown.isEmpty());

    owned.reset();
    buttonsOf(*window)[1]->click();
    window->refreshContent();
    // The last report stays on show; neither the button nor the refresh may blank it.
    EXPECT_EQ(window->textView()->toPlainText(), shown);
}

TEST(FocusWindow, ExportButtonRunsTheWindowsExport) {
    WindowFixture f;
    const auto window = createEventsWindow(f.monitor, f.services);
    buttonsOf(*window)[2]->click();
    // Nothing has been recorded, so the export ends in an alert that the fixture's dialogs keep,
    // which is enough to prove that the button is connected.
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(f.dialogs.alerts[0].messageText, "No Events to Export");
    EXPECT_EQ(
        f.dialogs.alerts[0].informativeText,
        "There are no focus events recorded yet. Use Kestrelbay for a while, then try exporting again.");
}

TEST(FocusWindow, AClosedWindowNoLongerRefreshes) {
    WindowFixture f;
    record(f, "Editor");
    const auto closed = createEventsWindow(f.monitor, f.services);
    closed->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closed->textView()->toPlainText().isEmpty(); }, deadlineMs));
    const QString lastShown = closed->textView()->toPlainText();
    closed->close();
    // The window object itself still exists, owned by `closed`, so its text can be read at the end
    // of the test.
    EXPECT_EQ(closed->refreshTimer(), nullptr);

    // A window left open witnesses two refreshes, more than a second apart;
    // the closed one would have ticked in between.
    const auto open = createEventsWindow(f.monitor, f.services);
    open->show();
    for (const char* name : {"Mail", "Browser"}) {
        record(f, name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return open->textView()->toPlainText() == reportOf(*f.monitor); },
                                    deadlineMs));
    }
    // Had the closed window refreshed even once in the meantime, its text would now list Mail.
    EXPECT_EQ(closed->textView()->toPlainText(), lastShown);
}

} // namespace
} // namespace kestrelbay
