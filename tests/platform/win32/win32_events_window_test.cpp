#include "platform/win32/win32_events_window.h"

#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_menu.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrelbay {
namespace {

class RecordingEvents final : public EventsWindowEvents {
  public:
    void testFocusSteal() override { heard.push_back("steal"); }
    void clearEvents() override { heard.push_back("clear"); }
    void exportCSV() override { heard.push_back("export"); }
    void windowClosed() override { heard.push_back("closed"); }

    std::vector<std::string> heard;
};

class RecordingMenuEvents final : public MenuEvents {
  public:
    void menuOpened() override { heard.push_back("opened"); }
    void menuClosed() override { heard.push_back("closed"); }
    void chosen(Command command) override { chosenCommands.push_back(command); }

    std::vector<std::string> heard;
    std::vector<Command> chosenCommands;
};

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

RECT clientRectOf(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

SIZE clientSizeOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return SIZE{client.right, client.bottom};
}

void pressKey(HWND control, WPARAM key) {
    SendMessageW(control, WM_KEYDOWN, key, 0);
    SendMessageW(control, WM_KEYUP, key, 0);
}

const EventsWindowTexts texts{
    "Kestrelbay - Focus Monitor",
    {"\U0001F9EA Test Focus Steal", "\U0001F5D1 Clear Events", "\U0001F4E4 Export CSV"}};

class EventsWindowTest : public testing::Test {
  protected:
    HWND window() const { return view.window(); }
    HWND control(int id) const { return GetDlgItem(view.window(), id); }
    int dpi() const { return static_cast<int>(windowDpi(view.window())); }
    int px(int dips) const { return scaled(dips, windowDpi(view.window())); }

    Win32MainLoop loop{GetModuleHandleW(nullptr)};
    RecordingEvents events;
    Win32EventsWindow view{texts, events, loop};
};

TEST_F(EventsWindowTest, IsATopmostWindowWithAReadOnlyFixedPitchReportAndThreeButtons) {
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(classOf(window()), L"KestrelbayEventsWindow");
    EXPECT_EQ(textOf(window()), L"Kestrelbay - Focus Monitor");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_EXSTYLE));
    EXPECT_NE(exStyle & WS_EX_TOPMOST, 0u);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    EXPECT_NE(style & WS_SYSMENU, 0u) << "the close box";
    EXPECT_NE(style & WS_THICKFRAME, 0u) << "resizable";
    EXPECT_EQ(GetParent(window()), nullptr);

    const HWND report = control(100);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(classOf(report), L"Edit");
    const auto reportStyle = static_cast<DWORD>(GetWindowLongPtrW(report, GWL_STYLE));
    EXPECT_NE(reportStyle & ES_READONLY, 0u);
    EXPECT_NE(reportStyle & ES_MULTILINE, 0u);
    EXPECT_NE(reportStyle & WS_VSCROLL, 0u);
    EXPECT_EQ(reportStyle & (WS_HSCROLL | ES_AUTOHSCROLL), 0u) << "long lines wrap";
    EXPECT_EQ(textOf(report), L"") << "empty until the first report";

    const auto font = reinterpret_cast<HFONT>(SendMessageW(report, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ before = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(screen, &metrics));
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(screen, LF_FACESIZE, face);
    SelectObject(screen, before);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the bit set means variable pitch";
    // 11 device-independent pixels from the top of a capital to the bottom
    // of a descender, unless no scalable fixed-pitch face was found at all.
    if (font != GetStockObject(ANSI_FIXED_FONT)) {
        EXPECT_NEAR(metrics.tmHeight - metrics.tmInternalLeading, px(11), 1) << face;
    }

    const std::vector<std::wstring> titles{L"\U0001F9EA Test Focus Steal", L"\U0001F5D1 Clear Events",
                                           L"\U0001F4E4 Export CSV"};
    for (int i = 0; i < 3; ++i) {
        const HWND button = control(101 + i);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(classOf(button), L"Button");
        EXPECT_EQ(textOf(button), titles[static_cast<std::size_t>(i)]);
    }
}

TEST_F(EventsWindowTest, OpensAt500By400AndKeepsItsButtonsAtTheBottomLeftWhenResized) {
    EXPECT_EQ(clientSizeOf(window()).cx, px(500));
    EXPECT_EQ(clientSizeOf(window()).cy, px(400));
    struct Span {
        int x;
        int width;
    };
    const std::vector<Span> spans{{10, 140}, {158, 110}, {276, 120}};
    for (const SIZE frame : {SIZE{600, 500}, SIZE{900, 700}}) {
        SetWindowPos(window(), nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const SIZE client = clientSizeOf(window());
        const RECT report = clientRectOf(control(100));
        EXPECT_EQ(report.left, 0);
        EXPECT_EQ(report.top, 0);
        EXPECT_EQ(report.right, client.cx) << "the report takes the width";
        EXPECT_EQ(report.bottom, client.cy - px(44)) << "and everything above the button bar";
        for (int i = 0; i < 3; ++i) {
            const RECT button = clientRectOf(control(101 + i));
            EXPECT_EQ(button.left, px(spans[static_cast<std::size_t>(i)].x)) << i;
            EXPECT_EQ(button.right - button.left, px(spans[static_cast<std::size_t>(i)].width)) << i;
            EXPECT_EQ(button.bottom, client.cy - px(8)) << i;
        }
    }
    // No smaller than the report's minimum.
    SetWindowPos(window(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    view.present();
    MINMAXINFO limits{};
    SendMessageW(window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const SIZE minimum = windowSizeFor(
        SIZE{px(400), px(300)}, static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE)),
        static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_EXSTYLE)), false, windowDpi(window()));
    EXPECT_EQ(limits.ptMinTrackSize.x, minimum.cx);
    EXPECT_EQ(limits.ptMinTrackSize.y, minimum.cy);
}

TEST_F(EventsWindowTest, FollowsTheDpiOfTheMonitorItIsMovedTo) {
    // What Windows sends a per-monitor aware window moved to a monitor at 200 %.
    RECT suggested{0, 0, 1040, 880};
    SendMessageW(window(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    const SIZE client = clientSizeOf(window());
    const RECT steal = clientRectOf(control(101));
    EXPECT_EQ(steal.left, 20);
    EXPECT_EQ(steal.right - steal.left, 280);
    EXPECT_EQ(steal.bottom, client.cy - 16);
    EXPECT_EQ(clientRectOf(control(100)).bottom, client.cy - 88);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control(100), WM_GETFONT, 0, 0)), sizeof font, &font);
    if (reinterpret_cast<HFONT>(SendMessageW(control(100), WM_GETFONT, 0, 0)) !=
        GetStockObject(ANSI_FIXED_FONT)) {
        EXPECT_EQ(font.lfHeight, -22);
    }
}

TEST_F(EventsWindowTest, ShowsTheReportWithWindowsLineBreaksScrolledToTheTopWithNothingSelected) {
    view.present();
    std::string report = "STATISTICS\nTotal Events: 3\n";
    for (int i = 0; i < 100; ++i)
        report += "event " + std::to_string(i) + "\n";
    view.showReport(report);
    const std::wstring shown = textOf(control(100));
    EXPECT_EQ(shown.substr(0, 29), L"STATISTICS\r\nTotal Events: 3\r\n");
    EXPECT_EQ(shown.find(L"\n\r"), std::wstring::npos);

    // The user scrolls down and selects; the next report, the same text,
    // brings back the top with nothing selected, and sets no text.
    int textsSet = 0;
    const auto countTexts = [](HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) -> LRESULT {
        if (message == WM_SETTEXT)
            ++*reinterpret_cast<int*>(data);
        return DefSubclassProc(control, message, wParam, lParam);
    };
    ASSERT_TRUE(SetWindowSubclass(control(100), countTexts, 1, reinterpret_cast<DWORD_PTR>(&textsSet)));
    SendMessageW(control(100), EM_SETSEL, 40, 60);
    SendMessageW(control(100), EM_LINESCROLL, 0, 30);
    ASSERT_GT(SendMessageW(control(100), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    view.showReport(report);
    EXPECT_EQ(textsSet, 0);
    DWORD start = 1;
    DWORD end = 1;
    SendMessageW(control(100), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(SendMessageW(control(100), EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    view.showReport("No events recorded yet.\nSwitch between apps to see focus changes here.");
    EXPECT_EQ(textsSet, 1);
    EXPECT_EQ(textOf(control(100)),
              L"No events recorded yet.\r\nSwitch between apps to see focus changes here.");
    RemoveWindowSubclass(control(100), countTexts, 1);
}

TEST_F(EventsWindowTest, EachButtonAsksForItsOwnCommandByClickOrByEnter) {
    view.present();
    const std::vector<std::string> expected{"steal", "clear", "export"};
    for (int i = 0; i < 3; ++i) {
        events.heard.clear();
        SendMessageW(control(101 + i), BM_CLICK, 0, 0);
        EXPECT_EQ(events.heard, std::vector<std::string>{expected[static_cast<std::size_t>(i)]})
            << "click " << i;
        events.heard.clear();
        SetFocus(control(101 + i));
        pressKey(control(101 + i), VK_RETURN);
        EXPECT_EQ(events.heard, std::vector<std::string>{expected[static_cast<std::size_t>(i)]})
            << "Enter " << i;
    }
    events.heard.clear();
    pressKey(control(101), VK_ESCAPE);
    EXPECT_TRUE(events.heard.empty()) << "Escape does nothing";
    EXPECT_TRUE(view.isOpen());
}

TEST_F(EventsWindowTest, TabGoesRoundTheReportAndTheButtons) {
    view.present();
    SetFocus(control(100));
    const std::vector<int> order{101, 102, 103, 100};
    HWND at = control(100);
    for (const int id : order) {
        pressKey(at, VK_TAB);
        at = GetFocus();
        EXPECT_EQ(at, control(id)) << id;
    }
}

TEST_F(EventsWindowTest, IsOpenFromPresentUntilTheUserClosesItAndThenStaysOffScreen) {
    EXPECT_FALSE(view.isOpen());
    view.present();
    EXPECT_TRUE(view.isOpen());
    EXPECT_TRUE(IsWindowVisible(window()));
    SendMessageW(window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(events.heard, std::vector<std::string>{"closed"});
    EXPECT_FALSE(view.isOpen());
    EXPECT_FALSE(IsWindowVisible(window()));
    SendMessageW(window(), WM_CLOSE, 0, 0);
    view.present();
    EXPECT_EQ(events.heard, std::vector<std::string>{"closed"}) << "told once";
    EXPECT_FALSE(IsWindowVisible(window()));
    bool told = false;
    bool active = true;
    view.whenActive([&](bool isActive) {
        told = true;
        active = isActive;
    });
    EXPECT_TRUE(told);
    EXPECT_FALSE(active);
}

TEST_F(EventsWindowTest, ListsItselfAsOursAndSaysWhenItIsActive) {
    const OwnWindow own = view.ownWindow();
    EXPECT_EQ(own.appId, "com.kestrelbay.Kestrelbay");
    EXPECT_EQ(own.title, "Kestrelbay - Focus Monitor");
    EXPECT_EQ(own.pid, GetCurrentProcessId());

    view.present();
    std::vector<bool> told;
    view.whenActive([&](bool active) { told.push_back(active); });
    // Activation may come later, as a message; until it is heard (or the
    // wait ends), the messages are what tells.
    MSG message;
    while (told.empty() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_EQ(GetForegroundWindow(), window());
}

TEST_F(EventsWindowTest, CarriesTheMenuInAMenuBarWithTheNoticeAboveTheReport) {
    RecordingMenuEvents menuEvents;
    Win32Menu menu("Kestrelbay", menuEvents, loop);
    MenuEntry showEvents;
    showEvents.title = "Show Events & Stats";
    showEvents.shortcut = 'E';
    showEvents.command = Command::ShowEvents;
    MenuEntry quit;
    quit.title = "Quit Kestrelbay";
    quit.enabled = false;
    quit.shortcut = 'Q';
    quit.command = Command::Quit;
    MenuEntry about; // a title longer than any fixed buffer would hold
    about.title = std::string(300, 'x');
    about.shortcut = 'B';
    about.command = Command::About;
    menu.showModel({showEvents, quit, about}, {0, 1, 2});
    view.present();
    const int reportHeight = clientRectOf(control(100)).bottom - clientRectOf(control(100)).top;

    view.setCommands(&menu, "There is no system tray on this desktop.");
    const HMENU bar = GetMenu(window());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetSubMenu(bar, 0), menu.handle());
    const HWND notice = control(104);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(classOf(notice), L"Static");
    EXPECT_EQ(textOf(notice), L"There is no system tray on this desktop.");
    const RECT report = clientRectOf(control(100));
    EXPECT_GE(report.top, clientRectOf(notice).bottom) << "the notice is above the report";
    EXPECT_EQ(report.bottom - report.top, reportHeight) << "the report keeps its room";

    SendMessageW(window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.handle()), 0);
    SendMessageW(window(), WM_COMMAND, MAKEWPARAM(1000, 0), 0);
    SendMessageW(window(), WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu.handle()), 0);
    EXPECT_EQ(menuEvents.heard, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_EQ(menuEvents.chosenCommands, std::vector<Command>{Command::ShowEvents});

    // Ctrl with an entry's letter runs it, from any control; not a disabled one.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    pressKey(control(102), 'E');
    pressKey(control(100), 'Q');
    pressKey(control(101), 'B');
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(menuEvents.chosenCommands,
              (std::vector<Command>{Command::ShowEvents, Command::ShowEvents, Command::About}));
    EXPECT_TRUE(events.heard.empty());

    view.setCommands(nullptr, "");
    EXPECT_EQ(GetMenu(window()), nullptr);
    EXPECT_EQ(control(104), nullptr);
    EXPECT_TRUE(IsMenu(menu.handle())) << "the menu is not the window's to destroy";
    EXPECT_EQ(clientRectOf(control(100)).bottom - clientRectOf(control(100)).top, reportHeight);
}

TEST(EventsWindowEnd, LeavesTheMenuItCarriesWhenItGoes) {
    Win32MainLoop loop{GetModuleHandleW(nullptr)};
    RecordingMenuEvents menuEvents;
    Win32Menu menu("Kestrelbay", menuEvents, loop);
    menu.showModel({MenuEntry{false, "About Kestrelbay", true, false, false, 0, Command::About}}, {0});
    RecordingEvents events;
    HWND window = nullptr;
    {
        Win32EventsWindow view(texts, events, loop);
        view.setCommands(&menu, "notice");
        window = view.window();
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(IsMenu(menu.handle()));
    EXPECT_EQ(GetMenuItemCount(menu.handle()), 1);
    EXPECT_TRUE(events.heard.empty()) << "going is no closing by the user";
}

} // namespace
} // namespace kestrelbay
