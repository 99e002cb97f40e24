#include "platform/win32/win32_dialogs.h"

#include "platform/win32/wide_text.h"

#include "support/wine_version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace kestrelbay {
namespace {

// Acts on the first dialog of this thread that appears, from a timer that
// the dialog's own modal loop runs: the dialog is driven while it waits for
// the user, with no second thread. It looks again on every tick until a
// dialog is there, and acts once.
class DialogDriver {
  public:
    using Action = std::function<void(HWND dialog)>;

    explicit DialogDriver(Action action) : action_(std::move(action)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &DialogDriver::tick);
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;
    ~DialogDriver() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

    bool acted() const { return acted_; }

  private:
    static BOOL CALLBACK findDialog(HWND window, LPARAM found) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (IsWindowVisible(window) && std::wstring(name) == L"#32770") {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogDriver* self = current_;
        if (!self || self->acted_)
            return;
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog)
            return;
        self->acted_ = true;
        self->action_(dialog);
    }

    static inline DialogDriver* current_ = nullptr;
    Action action_;
    UINT_PTR timer_ = 0;
    bool acted_ = false;
};

std::wstring titleOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

BOOL CALLBACK collectText(HWND child, LPARAM texts) {
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(titleOf(child));
    return TRUE;
}

Alert alert(std::vector<std::string> buttons, AlertStyle style = AlertStyle::Informational) {
    return Alert{"Export Successful", "Focus events exported to:\nC:\\x.csv", style, std::move(buttons)};
}

TEST(Win32Dialogs, AnAlertReturnsTheButtonPressedAndTheFirstIsTheDefault) {
    Win32Dialogs dialogs("Kestrelbay");
    std::wstring title;
    std::vector<std::wstring> texts;
    LRESULT defaultButton = 0;
    DialogDriver driver([&](HWND dialog) {
        title = titleOf(dialog);
        EnumChildWindows(dialog, collectText, reinterpret_cast<LPARAM>(&texts));
        defaultButton = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        SendMessageW(dialog, TDM_CLICK_BUTTON, Dialogs::firstButton + 1, 0);
    });
    EXPECT_EQ(dialogs.runAlert(alert({"Open File", "Close"})), Dialogs::firstButton + 1);
    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(title, L"Kestrelbay");
    // Wine's task dialog shows its texts in child controls; Windows' draws them itself.
    for (const wchar_t* text :
         {L"Export Successful", L"Focus events exported to:\nC:\\x.csv", L"Open File", L"Close"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    EXPECT_EQ(HIWORD(defaultButton), DC_HASDEFID);
    EXPECT_EQ(LOWORD(defaultButton), Dialogs::firstButton);
}

TEST(Win32Dialogs, ClosingAnAlertWithoutAButtonCountsAsItsLast) {
    Win32Dialogs dialogs("Kestrelbay");
    for (const UINT message : {UINT(WM_CLOSE), UINT(WM_KEYDOWN)}) {
        DialogDriver driver([&](HWND dialog) {
            if (message == WM_CLOSE)
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            else // Escape as the user presses it, to the control with the focus
                PostMessageW(GetFocus() ? GetFocus() : dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        EXPECT_EQ(dialogs.runAlert(alert({"One", "Two", "Three"}, AlertStyle::Warning)),
                  Dialogs::firstButton + 2)
            << message;
        EXPECT_TRUE(driver.acted());
    }
}

// A window of the class one of ours has, for the alert to choose among.
HWND windowOfClass(const wchar_t* name, DWORD exStyle, int left) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
    const HWND window = CreateWindowExW(exStyle, name, name, WS_OVERLAPPEDWINDOW, left, 0, 200, 100, nullptr,
                                        nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// The steal test's floating window is destroyed by its own timer, and an
// alert it owned would go with it.
TEST(Win32Dialogs, AnAlertNeverSitsOnTheStealTestWindowAndHoldsOurOtherWindows) {
    for (const bool eventsShown : {true, false}) {
        const HWND steal = windowOfClass(L"KestrelbayStealTest", WS_EX_TOPMOST, 0);
        const HWND events = eventsShown ? windowOfClass(L"KestrelbayEventsWindow", 0, 300) : nullptr;
        SetForegroundWindow(steal);

        Win32Dialogs dialogs("Kestrelbay");
        HWND owner = steal;
        bool topmost = false;
        bool stealEnabled = true;
        bool eventsEnabled = true;
        DialogDriver driver([&](HWND dialog) {
            owner = GetWindow(dialog, GW_OWNER);
            topmost = (GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            stealEnabled = IsWindowEnabled(steal) != 0;
            eventsEnabled = events && IsWindowEnabled(events) != 0;
            SendMessageW(dialog, TDM_CLICK_BUTTON, Dialogs::firstButton, 0);
        });
        EXPECT_EQ(dialogs.runAlert(alert({"OK"}, AlertStyle::Critical)), Dialogs::firstButton);
        EXPECT_TRUE(driver.acted());
        EXPECT_EQ(owner, events) << eventsShown;
        EXPECT_EQ(topmost, !eventsShown) << "an alert of no window of ours floats";
        EXPECT_FALSE(stealEnabled);
        EXPECT_FALSE(eventsEnabled);
        EXPECT_TRUE(IsWindowEnabled(steal));
        if (events) {
            EXPECT_TRUE(IsWindowEnabled(events));
            DestroyWindow(events);
        }
        DestroyWindow(steal);
    }
}

int widthOf(HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    return bounds.right - bounds.left;
}

int fontHeightOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
}

TEST(Win32Dialogs, TheNoticeIsRedoneForTheDpiOfAMonitorItMovesTo) {
    Win32Dialogs dialogs("Kestrelbay");
    dialogs.showNotice({"Monitoring paused", "The desktop stopped telling.", AlertStyle::Warning});
    const HWND notice = dialogs.noticeWindow();
    ASSERT_NE(notice, nullptr);
    const HWND details = GetDlgItem(notice, 201);
    const int width = widthOf(notice);
    const int fontHeight = fontHeightOf(details);
    ASSERT_GT(fontHeight, 0);

    RECT suggested{};
    GetWindowRect(notice, &suggested);
    const WPARAM twice = MAKEWPARAM(2 * USER_DEFAULT_SCREEN_DPI, 2 * USER_DEFAULT_SCREEN_DPI);
    SendMessageW(notice, WM_DPICHANGED, twice, reinterpret_cast<LPARAM>(&suggested));
    EXPECT_GT(widthOf(notice), width * 3 / 2);
    EXPECT_GT(fontHeightOf(details), fontHeight * 3 / 2);
    EXPECT_TRUE(IsWindowVisible(notice));
}

// The save dialog with COM, as the application initialises it, and the
// classic one that stands in without it.
class Win32SavePanel : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            ASSERT_TRUE(
                SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)));
        }
        folder =
            std::filesystem::temp_directory_path() /
            ("kestrelbay-save-" + std::to_string(GetCurrentProcessId()) + (GetParam() ? "-com" : "-classic"));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        if (GetParam())
            CoUninitialize();
    }

    static SavePanelRequest request() {
        return {"Export Focus Events", "Kestrelbay-Events-1-4-2027.csv", "CSV files (*.csv)", "csv"};
    }

    std::filesystem::path folder;
};

BOOL CALLBACK findNameField(HWND child, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (std::wstring(name) == L"Edit" && titleOf(child) == L"Kestrelbay-Events-1-4-2027.csv") {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

TEST_P(Win32SavePanel, CancellingConfirmsNothing) {
    Win32Dialogs dialogs("Kestrelbay");
    std::wstring title;
    DialogDriver driver([&](HWND dialog) {
        title = titleOf(dialog);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    const SavePanelResult result = dialogs.runSavePanel(request());
    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(title, L"Export Focus Events");
    EXPECT_FALSE(result.confirmed);
    EXPECT_FALSE(result.path.has_value());
}

// The export keeps the filter's type whatever is typed: opened, x.bat
// would be run.
TEST_P(Win32SavePanel, ANameTypedGetsTheSuffixUnlessItHasIt) {
    for (const auto& [typed, saved] : {std::pair{L"mine", L"mine.csv"}, std::pair{L"x.bat", L"x.bat.csv"},
                                       std::pair{L"x.CSV", L"x.CSV"}}) {
        // Wine 8's own dialog adds the type to a name whose extension
        // differs only in case, as Windows' does not.
        const std::optional<int> wine = wineMajorVersion();
        if (GetParam() && std::wstring_view(typed) == L"x.CSV" && wine && *wine < 9)
            continue;
        Win32Dialogs dialogs("Kestrelbay");
        const std::filesystem::path name = folder / typed;
        bool proposed = false;
        DialogDriver driver([&](HWND dialog) {
            HWND field = nullptr;
            EnumChildWindows(dialog, findNameField, reinterpret_cast<LPARAM>(&field));
            proposed = field != nullptr;
            if (field)
                SetWindowTextW(field, name.c_str());
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(field ? IDOK : IDCANCEL, BN_CLICKED), 0);
        });
        const SavePanelResult result = dialogs.runSavePanel(request());
        EXPECT_TRUE(proposed) << "no name field holds the proposed name";
        EXPECT_TRUE(result.confirmed);
        ASSERT_TRUE(result.path.has_value());
        EXPECT_EQ(result.path->native(), (folder / saved).native());
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Win32SavePanel, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& withCom) {
                             return std::string(withCom.param ? "FileSaveDialog" : "GetSaveFileName");
                         });

} // namespace
} // namespace kestrelbay
