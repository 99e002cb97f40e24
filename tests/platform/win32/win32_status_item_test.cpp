/*
 * Tests the notification-area icon against the real shell, by sending the main loop's window the
 * messages the shell would send. The fixture builds a loop, a menu and a status item, and
 * `RecordingEvents` receives what both the menu and the item report, in one list that keeps their
 * order. Tests that need the shell to keep icons skip themselves on a Wine that does not; those
 * that only send callback messages, or drive `Win32TrayHosts` directly, run everywhere.
 */
#include "platform/win32/win32_status_item.h"

#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_menu.h"
#include "platform/win32/win32_tray_hosts.h"
#include "support/wine_version.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;

class RecordingEvents final : public MenuEvents, public StatusItemEvents {
  public:
    void menuOpened() override { heard.push_back("opened"); }
    void menuClosed() override { heard.push_back("closed"); }
    void chosen(Command) override { heard.push_back("chosen"); }
    void primaryClicked() override { heard.push_back("primary"); }

    std::vector<std::string> heard;
};

// Whether the shell holds an icon of (window, id): it refuses to modify one it has not.
bool shellHasIcon(HWND window, UINT id) {
    // No flags are set, so the call changes nothing about an icon that exists and only its result
    // matters.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Wine 8's null display driver keeps no notification-area icons; Wine 9's does.
std::optional<std::string> noNotificationArea() {
    const std::optional<int> wine = wineMajorVersion();
    // Without a Wine version the tests go ahead, as they do from Wine 9 on.
    if (!wine || *wine >= 9)
        return std::nullopt;
    return "Wine " + std::to_string(*wine) + " keeps no notification-area icons without a display";
}

// Packs a callback as the shell does, with the event in the low word and the icon's id in the high
// word. `event(NIN_SELECT, 2)` is 0x00020400, an event of an icon that is not ours.
LPARAM event(UINT what, UINT icon = Win32StatusItem::iconId) {
    return MAKELPARAM(what, icon);
}

class Win32StatusItemTest : public ::testing::Test {
  protected:
    Win32StatusItemTest() {
        MenuEntry quit;
        quit.title = "Quit";
        quit.command = Command::Quit;
        menu.showModel({quit}, {0});
    }

    // The order of these members matters: the menu takes the events and the loop, and the item
    // takes the loop and the menu. They are destroyed in reverse, so the item goes first.
    Win32MainLoop loop{GetModuleHandleW(nullptr)};
    RecordingEvents events;
    Win32Menu menu{"Kestrelbay", events, loop};
    // Held by pointer so that a test can destroy the item, or replace it, while the loop and its
    // window live on.
    std::unique_ptr<Win32StatusItem> item =
        std::make_unique<Win32StatusItem>(loop, menu, "Kestrelbay", events);
};

TEST_F(Win32StatusItemTest, IsInTheNotificationAreaUntilItGoes) {
    if (const std::optional<std::string> why = noNotificationArea())
        GTEST_SKIP() << *why;
    EXPECT_TRUE(Win32TrayHosts().available());
    EXPECT_TRUE(item->shown());
    EXPECT_TRUE(shellHasIcon(loop.window(), Win32StatusItem::iconId));
    item->setToolTip(std::string(300, 'x') + "\xF0\x9F\x94\x8D"); // longer than the shell keeps
    EXPECT_TRUE(item->showMessage(Notice{"Kestrelbay", "Monitoring paused", AlertStyle::Warning}));
    item.reset();
    EXPECT_FALSE(shellHasIcon(loop.window(), Win32StatusItem::iconId));
}

TEST_F(Win32StatusItemTest, ComesBackWhenTheTaskbarIsCreatedAgain) {
    if (const std::optional<std::string> why = noNotificationArea())
        GTEST_SKIP() << *why;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = loop.window();
    data.uID = Win32StatusItem::iconId;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data)); // as a restarted Explorer has lost it
    // `SendMessageW` returns only after the window has handled the message, so the icon can be
    // checked at once.
    SendMessageW(loop.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(shellHasIcon(loop.window(), Win32StatusItem::iconId));
    // Told twice, the icon is still there once.
    SendMessageW(loop.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(item->shown());
}

TEST(Win32TrayHostsTest, FollowsWhatTheShellDidWithTheIconAndSaysSoOnlyOnAChange) {
    Win32TrayHosts hosts;
    int told = 0;
    hosts.changed = [&told] { ++told; };
    EXPECT_TRUE(hosts.available());
    struct Step {
        bool taken;
        bool available;
        int told;
    };
    // The hosts start out available. The first add changes nothing, the refusal is told once (1)
    // and its repeat is not, and the icon's return is told again (2).
    for (const Step& step : {Step{true, true, 0}, Step{false, false, 1}, Step{false, false, 1},
                             Step{true, true, 2}, Step{true, true, 2}}) {
        hosts.added(step.taken);
        EXPECT_EQ(hosts.available(), step.available) << "after an add that was taken: " << step.taken;
        EXPECT_EQ(told, step.told) << "after an add that was taken: " << step.taken;
    }
}

TEST_F(Win32StatusItemTest, TellsTheHostsWhenTheShellTakesTheIconAgain) {
    if (const std::optional<std::string> why = noNotificationArea())
        GTEST_SKIP() << *why;
    Win32TrayHosts hosts;
    // Done before `changed` is set, so this refusal is not heard, and the later successful add
    // counts as a change.
    hosts.added(false); // as when the shell refused the icon before
    bool told = false;
    hosts.changed = [&] { told = hosts.available(); };
    // Both items use the same id on the same window, so the old icon has to be gone before the new
    // one is added.
    item.reset();
    item = std::make_unique<Win32StatusItem>(loop, menu, "Kestrelbay", events, &hosts);
    EXPECT_TRUE(told);
}

TEST_F(Win32StatusItemTest, TheSelectEventsArePrimaryClicksAndTheRawButtonsNothing) {
    struct Case {
        LPARAM lParam;
        bool primary;
    };
    // The last case is a select event with icon id 2: it has to be ignored although the event
    // itself would count.
    for (const Case& c :
         {Case{event(NIN_SELECT), true}, Case{event(NIN_KEYSELECT), true}, Case{event(WM_LBUTTONDOWN), false},
          Case{event(WM_LBUTTONUP), false}, Case{event(WM_RBUTTONUP), false},
          Case{event(WM_MOUSEMOVE), false}, Case{event(NIN_SELECT, 2), false}}) {
        events.heard.clear();
        SendMessageW(loop.window(), Win32StatusItem::callbackMessage, MAKEWPARAM(10, 10), c.lParam);
        EXPECT_EQ(events.heard, c.primary ? std::vector<std::string>{"primary"} : std::vector<std::string>{})
            << "event " << LOWORD(c.lParam) << " of icon " << HIWORD(c.lParam);
    }
}

TEST_F(Win32StatusItemTest, TheContextMenuEventOpensTheMenu) {
    // The menu runs its own message loop inside the `SendMessageW` below, so the key that closes
    // it has to come from a timer set beforehand. Should Escape not work, the watchdog ends the
    // menu after 20 seconds, so that the test cannot hang.
    const std::unique_ptr<MainLoop::Timer> inside =
        loop.after(50ms, [&] { PostMessageW(loop.window(), WM_KEYDOWN, VK_ESCAPE, 1); });
    const std::unique_ptr<MainLoop::Timer> watchdog = loop.after(20s, [] { EndMenu(); });
    SendMessageW(loop.window(), Win32StatusItem::callbackMessage, MAKEWPARAM(100, 100),
                 event(WM_CONTEXTMENU));
    EXPECT_EQ(events.heard, (std::vector<std::string>{"opened", "closed"}));
}

} // namespace
} // namespace kestrelbay
