// What the menu's commands, the item's click and the source's pauses do.
#include "controller_fixture.h"
#include "support/fake_status_panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kestrelbay {
namespace {

using testing::ControllerFixture;
using testing::countText;
using Reach = SimpleMenuBarController::Reach;

// What a command leaves behind; each case checks the traces of every command,
// so that a command that also runs another one fails.
struct Traces {
    int eventsWindows;
    std::vector<std::string> alerts;
    int abouts;
    std::size_t loginCalls;
    int quits;
    bool operator==(const Traces&) const = default;
    friend void PrintTo(const Traces& t, std::ostream* os) {
        *os << "{windows " << t.eventsWindows << ", alerts";
        for (const std::string& a : t.alerts)
            *os << " [" << a << "]";
        *os << ", abouts " << t.abouts << ", login calls " << t.loginCalls << ", quits " << t.quits << "}";
    }
};

Traces tracesOf(const ControllerFixture& f) {
    std::vector<std::string> alerts;
    for (const Alert& a : f.dialogs.alerts)
        alerts.push_back(a.messageText);
    const int presented = f.frontEnd.liveEventsWindows ? f.frontEnd.eventsWindow->presented : 0;
    return {presented, alerts, f.frontEnd.liveAbouts ? f.frontEnd.about->presented : 0,
            f.loginItem.calls.size(), f.loop.quitRequested};
}

struct CommandCase {
    std::string title;
    Command command;
    Traces traces;
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.title; }
};

class ChosenCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ChosenCommand, RunsItsActionAndNoOther) {
    ControllerFixture f;
    f.start();
    f.menuEvents().menuOpened();
    f.menuEvents().menuClosed();
    f.menuEvents().chosen(GetParam().command);
    f.loop.runPosted();
    EXPECT_EQ(tracesOf(f), GetParam().traces);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Menu, ChosenCommand, ::testing::Values(
    CommandCase{"ShowEvents",    Command::ShowEvents,    {1, {},                      0, 0, 0}},
    CommandCase{"RunTest",       Command::RunTest,       {0, {"Test Entry Added"},    0, 0, 0}},
    CommandCase{"Export",        Command::Export,        {0, {"No Events to Export"}, 0, 0, 0}},
    CommandCase{"About",         Command::About,         {0, {},                      1, 0, 0}},
    CommandCase{"LaunchAtLogin", Command::LaunchAtLogin, {0, {},                      0, 1, 0}},
    CommandCase{"Quit",          Command::Quit,          {0, {},                      0, 0, 1}}),
    [](const ::testing::TestParamInfo<CommandCase>& param) { return param.param.title; });
// clang-format on

TEST(Commands, ExportFromTheMenuSavesWithTheMenusTexts) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    f.source.activate("Editor");
    f.dialogs.savePanelAnswers.push_back({true, "/home/user/events.csv"});
    f.dialogs.alertAnswers.push_back(Dialogs::firstButton + 1);
    controller.exportEvents();
    ASSERT_EQ(f.fileWriter.writes.size(), 1u);
    EXPECT_EQ(f.fileWriter.writes[0].bytes, controller.monitor->csvString());
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(
        f.dialogs.alerts[0].informativeText,
        "Focus events exported to:\n/home/user/events.csv\n\nYou can open this file in Excel, Numbers, or "
        "any text editor.");
}

TEST(Commands, TheTestEntryGoesInFrontAndTheAlertExplainsIt) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    f.source.activate("Editor");
    controller.runTest();
    ASSERT_EQ(controller.monitor->records.size(), 2u);
    EXPECT_EQ(controller.monitor->records.front().appName, "TEST \u2014 Manual test entry");
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(f.dialogs.alerts[0].buttons, std::vector<std::string>{"OK \u2014 Got it!"});
}

TEST(Commands, APrimaryClickOpensTheEventsWindow) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    f.frontEnd.statusItem->events.primaryClicked();
    ASSERT_TRUE(controller.eventsWindow);
    EXPECT_TRUE(controller.eventsWindow->isOpen());
    EXPECT_EQ(f.frontEnd.eventsWindowsMade, 1);
    EXPECT_EQ(f.frontEnd.eventsWindow->presented, 1);
}

TEST(Commands, ShowEventsReusesAnOpenWindowAndReplacesAClosedOne) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    controller.showEventsWindow();
    const FocusWindow* first = controller.eventsWindow.get();
    controller.showEventsWindow();
    EXPECT_EQ(controller.eventsWindow.get(), first);
    EXPECT_EQ(f.frontEnd.eventsWindowsMade, 1);
    EXPECT_EQ(f.frontEnd.eventsWindow->presented, 2);

    f.frontEnd.eventsWindow->close();
    controller.showEventsWindow();
    EXPECT_EQ(f.frontEnd.eventsWindowsMade, 2);
    EXPECT_EQ(f.frontEnd.liveEventsWindows, 1);
    EXPECT_TRUE(controller.eventsWindow->isOpen());
    EXPECT_EQ(f.loop.quitRequested, 0); // with a tray, closing it ends nothing
}

TEST(About, IsMadeOnceAndPresentedEachTime) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(f.frontEnd.aboutsMade, 0);
    controller.showAbout();
    controller.showAbout();
    EXPECT_EQ(f.frontEnd.aboutsMade, 1);
    ASSERT_EQ(f.frontEnd.liveAbouts, 1);
    EXPECT_EQ(f.frontEnd.about->presented, 2);
    const AboutContent& content = f.frontEnd.about->content;
    EXPECT_EQ(content.title, "About Kestrelbay");
    EXPECT_EQ(content.name, "Kestrelbay");
    EXPECT_EQ(content.version.rfind("Version ", 0), 0u) << content.version;
    EXPECT_GT(content.version.size(), std::string("Version ").size());
    EXPECT_FALSE(content.summary.empty());
    EXPECT_EQ(content.iconDescription, "Kestrelbay icon");
    EXPECT_EQ(content.closeButton, "Close");
}

// Records what the desktop is asked to raise.
class FakeRaiser final : public OwnWindowRaiser {
  public:
    void bringForward(const OwnWindow& window, Done done) override {
        asked.push_back({window, std::move(done)});
    }
    std::vector<std::pair<OwnWindow, Done>> asked;
};

struct ForwardCase {
    std::string title;
    bool raiser;
    bool done;
    friend void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.title; }
};

class BringForward : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(BringForward, AsksTheDesktopWhereItCanElseWatchesTheWindow) {
    const ForwardCase& c = GetParam();
    ControllerFixture f;
    FakeRaiser raiser;
    if (c.raiser)
        f.source.raiser = &raiser;
    SimpleMenuBarController& controller = f.start();
    std::vector<bool> decided;
    controller.bringEventsWindowForward(c.done
                                            ? std::function<void(bool)>([&](bool a) { decided.push_back(a); })
                                            : std::function<void(bool)>());

    ASSERT_TRUE(controller.eventsWindow && controller.eventsWindow->isOpen());
    testing::FakeEventsWindow& view = *f.frontEnd.eventsWindow;
    EXPECT_EQ(raiser.asked.size(), c.raiser ? 1u : 0u);
    EXPECT_EQ(view.activeAsked.size(), !c.raiser && c.done ? 1u : 0u);
    if (c.raiser) {
        const OwnWindow& asked = raiser.asked[0].first;
        EXPECT_EQ(asked.title, view.ownWindow().title);
        EXPECT_EQ(asked.appId, view.ownWindow().appId);
        EXPECT_EQ(asked.pid, view.ownWindow().pid);
        if (raiser.asked[0].second)
            raiser.asked[0].second(true);
    } else if (c.done) {
        view.activeAsked[0](false);
    }
    EXPECT_EQ(decided, c.done ? std::vector<bool>{c.raiser} : std::vector<bool>{});
}

INSTANTIATE_TEST_SUITE_P(Desktops, BringForward,
                         ::testing::Values(ForwardCase{"RaiserAndListener", true, true},
                                           ForwardCase{"RaiserAlone", true, false},
                                           ForwardCase{"ToolkitAndListener", false, true},
                                           ForwardCase{"ToolkitAlone", false, false}),
                         [](const auto& param) { return param.param.title; });

// Where a notice about monitoring ends up: the tray's own message when it
// shows one, else the notice window of the dialogs.
struct NoticeCase {
    std::string title;
    bool tray;
    bool trayShowsMessages;
    friend void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.title; }
};

class PauseAndResume : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(PauseAndResume, AreToldOnceEachAndTheMenuSaysSo) {
    const NoticeCase& c = GetParam();
    ControllerFixture f;
    f.trayHosts.present = c.tray;
    f.frontEnd.statusItemsShowMessages = c.trayShowsMessages;
    SimpleMenuBarController& controller = f.start();
    f.addRecords(1);

    controller.monitoringPaused("KWin left");
    controller.monitoringPaused("KWin left again");
    EXPECT_TRUE(controller.isMonitoringPaused());
    EXPECT_EQ(f.countLine(), countText(true, 1));
    EXPECT_EQ(f.menu().current().size(), 12u);
    if (c.tray) {
        EXPECT_EQ(f.frontEnd.statusItem->toolTip, "Kestrelbay: monitoring paused");
    }

    controller.monitoringResumed("KWin is back");
    controller.monitoringResumed("KWin is back again");
    EXPECT_FALSE(controller.isMonitoringPaused());
    EXPECT_EQ(f.countLine(), countText(false, 1));
    if (c.tray) {
        EXPECT_EQ(f.frontEnd.statusItem->toolTip, "Kestrelbay");
    }

    const std::vector<Notice> offered = c.tray ? f.frontEnd.statusItem->offered : std::vector<Notice>{};
    const std::vector<Notice>& told = c.tray && c.trayShowsMessages ? offered : f.dialogs.notices;
    EXPECT_EQ(offered.size(), c.tray ? 2u : 0u);
    EXPECT_EQ(f.dialogs.notices.size(), c.tray && c.trayShowsMessages ? 0u : 2u);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].headline, "Kestrelbay paused monitoring");
    EXPECT_EQ(told[0].details, "KWin left");
    EXPECT_EQ(told[0].style, AlertStyle::Warning);
    EXPECT_EQ(told[1].headline, "Kestrelbay is monitoring again");
    EXPECT_EQ(told[1].details, "KWin is back");
    EXPECT_EQ(told[1].style, AlertStyle::Informational);
    EXPECT_TRUE(f.dialogs.alerts.empty()); // a notice, never a modal alert
}

INSTANTIATE_TEST_SUITE_P(Trays, PauseAndResume,
                         ::testing::Values(NoticeCase{"TrayWithMessages", true, true},
                                           NoticeCase{"TrayWithoutMessages", true, false},
                                           NoticeCase{"NoTray", false, false}),
                         [](const auto& param) { return param.param.title; });

} // namespace
} // namespace kestrelbay
