#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_status_item.h"
#include "support/qstring_printer.h"
#include "view_doubles.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using testing::RecordingMenuEvents;
using testing::RecordingStatusItemEvents;

TEST(QtStatusItem, CarriesTheIconTheToolTipAndTheMenu) {
    RecordingMenuEvents menuEvents;
    RecordingStatusItemEvents events;
    QtFrontEnd frontEnd;
    const auto menu = frontEnd.makeMenu("Kestrelbay", menuEvents);
    const auto item = frontEnd.makeStatusItem(*menu, "Kestrelbay", events);
    const QSystemTrayIcon& icon = static_cast<QtStatusItem&>(*item).trayIcon();

    EXPECT_FALSE(icon.icon().isNull());
    EXPECT_EQ(icon.toolTip(), "Kestrelbay");
    EXPECT_EQ(icon.contextMenu(), &static_cast<QtMenu&>(*menu).menu());
    EXPECT_TRUE(icon.isVisible());

    item->setToolTip("Kestrelbay: monitoring paused");
    EXPECT_EQ(icon.toolTip(), "Kestrelbay: monitoring paused");
}

// What each way of activating the icon reports: a left click, which some
// trays give instead of showing the menu; the others nothing (the tray shows
// the context menu itself).
struct IconClick {
    const char* label;
    QSystemTrayIcon::ActivationReason reason;
    int primaryClicks;
};

class QtStatusItemClicks : public ::testing::TestWithParam<IconClick> {};

TEST_P(QtStatusItemClicks, ReportOnlyTheLeftClick) {
    RecordingMenuEvents menuEvents;
    RecordingStatusItemEvents events;
    QtMenu menu("Kestrelbay", menuEvents);
    QtStatusItem item(menu, "Kestrelbay", events);
    emit item.trayIcon().activated(GetParam().reason);
    EXPECT_EQ(events.primaryClicks, GetParam().primaryClicks);
    EXPECT_FALSE(menu.menu().isVisible());
    EXPECT_TRUE(menuEvents.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Clicks, QtStatusItemClicks,
                         ::testing::Values(IconClick{"Left", QSystemTrayIcon::Trigger, 1},
                                           IconClick{"Right", QSystemTrayIcon::Context, 0},
                                           IconClick{"Double", QSystemTrayIcon::DoubleClick, 0},
                                           IconClick{"Middle", QSystemTrayIcon::MiddleClick, 0}),
                         [](const auto& click) { return std::string(click.param.label); });

// The offscreen platform has no tray, so no tray messages: the caller hears
// so and tells the user some other way.
TEST(QtStatusItem, SaysWhenItsTrayShowsNoMessages) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages());
    RecordingMenuEvents menuEvents;
    RecordingStatusItemEvents events;
    QtMenu menu("Kestrelbay", menuEvents);
    QtStatusItem item(menu, "Kestrelbay", events);
    EXPECT_FALSE(item.showMessage({"Kestrelbay paused monitoring", "KWin left", AlertStyle::Warning}));
}

} // namespace
} // namespace kestrelbay
