#include "platform/win32/win32_dialogs.h"

#include "platform/win32/wide_text.h"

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

TEST(Win32Dialogs, AnAlertSitsOnOurFloatingWindowAndHoldsOurOtherWindows) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const HWND floating = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"floating", WS_OVERLAPPEDWINDOW, 0, 0,
                                          200, 100, nullptr, nullptr, instance, nullptr);
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW, 300, 0, 200, 100, nullptr,
                                       nullptr, instance, nullptr);
    ShowWindow(other, SW_SHOWNOACTIVATE);
    ShowWindow(floating, SW_SHOWNOACTIVATE);
    // Neither is in front, so the floating one is the owner.
    SetForegroundWindow(GetDesktopWindow());

    Win32Dialogs dialogs("Kestrelbay");
    HWND owner = nullptr;
    bool floatingEnabled = true;
    bool otherEnabled = true;
    DialogDriver driver([&](HWND dialog) {
        owner = GetWindow(dialog, GW_OWNER);
        floatingEnabled = IsWindowEnabled(floating) != 0;
        otherEnabled = IsWindowEnabled(other) != 0;
        SendMessageW(dialog, TDM_CLICK_BUTTON, Dialogs::firstButton, 0);
    });
    EXPECT_EQ(dialogs.runAlert(alert({"OK"}, AlertStyle::Critical)), Dialogs::firstButton);
    EXPECT_EQ(owner, floating);
    EXPECT_FALSE(floatingEnabled);
    EXPECT_FALSE(otherEnabled);
    EXPECT_TRUE(IsWindowEnabled(floating));
    EXPECT_TRUE(IsWindowEnabled(other));
    DestroyWindow(other);
    DestroyWindow(floating);
}

TEST(Win32Dialogs, OneNoticeWindowIsUpdatedInPlaceAndOkHidesIt) {
    Win32Dialogs dialogs("Kestrelbay");
    EXPECT_EQ(dialogs.noticeWindow(), nullptr);
    dialogs.showNotice({"Monitoring paused", "The desktop stopped telling.", AlertStyle::Warning});
    const HWND notice = dialogs.noticeWindow();
    ASSERT_NE(notice, nullptr);
    dialogs.showNotice({"Monitoring resumed", "Back again.", AlertStyle::Informational});
    EXPECT_EQ(dialogs.noticeWindow(), notice);

    wchar_t name[32] = {};
    GetClassNameW(notice, name, 32);
    EXPECT_STREQ(name, L"KestrelbayNotice");
    EXPECT_EQ(titleOf(notice), L"Kestrelbay");
    EXPECT_TRUE(IsWindowVisible(notice));
    EXPECT_NE(GetWindowLongPtrW(notice, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(titleOf(GetDlgItem(notice, 200)), L"Monitoring resumed");
    EXPECT_EQ(titleOf(GetDlgItem(notice, 201)), L"Back again.");

    SendMessageW(notice, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindowVisible(notice));
    dialogs.showNotice({"Monitoring paused", "Again.", AlertStyle::Critical});
    EXPECT_TRUE(IsWindowVisible(notice));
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

TEST_P(Win32SavePanel, ANameTypedWithoutTheSuffixGetsIt) {
    Win32Dialogs dialogs("Kestrelbay");
    const std::filesystem::path typed = folder / "mine";
    bool proposed = false;
    DialogDriver driver([&](HWND dialog) {
        HWND field = nullptr;
        EnumChildWindows(dialog, findNameField, reinterpret_cast<LPARAM>(&field));
        proposed = field != nullptr;
        if (field)
            SetWindowTextW(field, typed.c_str());
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(field ? IDOK : IDCANCEL, BN_CLICKED), 0);
    });
    const SavePanelResult result = dialogs.runSavePanel(request());
    EXPECT_TRUE(proposed) << "no name field holds the proposed name";
    EXPECT_TRUE(result.confirmed);
    ASSERT_TRUE(result.path.has_value());
    EXPECT_EQ(result.path->native(), typed.native() + L".csv");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Win32SavePanel, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& withCom) {
                             return std::string(withCom.param ? "FileSaveDialog" : "GetSaveFileName");
                         });

} // namespace
} // namespace kestrelbay
