#include "platform/win32/win32_about_window.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelbay {
namespace {

std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

LOGFONTW fontOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

const AboutContent content{
    "About Kestrelbay", "Kestrelbay",
    "Version 1.2.3",    "Records every change of the active application and marks quick switches.",
    "Kestrelbay icon",  "Close"};

TEST(AboutWindow, ShowsTheIconTheNameInLargerBoldTheVersionTheSummaryAndClose) {
    Win32AboutWindow view(content);
    const HWND window = view.window();
    ASSERT_NE(window, nullptr);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"KestrelbayAbout");
    EXPECT_EQ(textOf(window), L"About Kestrelbay");
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);

    const HWND icon = GetDlgItem(window, Win32AboutWindow::iconId);
    EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);
    EXPECT_EQ(textOf(icon), L"Kestrelbay icon");
    const HWND name = GetDlgItem(window, Win32AboutWindow::nameId);
    const HWND version = GetDlgItem(window, Win32AboutWindow::versionId);
    EXPECT_EQ(textOf(name), L"Kestrelbay");
    EXPECT_EQ(textOf(version), L"Version 1.2.3");
    EXPECT_EQ(textOf(GetDlgItem(window, Win32AboutWindow::summaryId)),
              L"Records every change of the active application and marks quick switches.");
    EXPECT_EQ(fontOf(name).lfWeight, FW_BOLD);
    EXPECT_GT(std::abs(fontOf(name).lfHeight), std::abs(fontOf(version).lfHeight));

    const HWND close = GetDlgItem(window, IDOK);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(textOf(close), L"Close");
    EXPECT_EQ(GetWindowLongPtrW(close, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    // Nothing overlaps: the texts stand right of the icon, the button below them.
    RECT iconRect{};
    RECT nameRect{};
    RECT closeRect{};
    RECT summaryRect{};
    GetWindowRect(GetDlgItem(window, Win32AboutWindow::iconId), &iconRect);
    GetWindowRect(name, &nameRect);
    GetWindowRect(GetDlgItem(window, Win32AboutWindow::summaryId), &summaryRect);
    GetWindowRect(close, &closeRect);
    EXPECT_LE(iconRect.right, nameRect.left);
    EXPECT_LE(summaryRect.bottom, closeRect.top);
}

struct HideCase {
    const char* how;
    void (*hide)(HWND window);
};

class AboutWindowHides : public testing::TestWithParam<HideCase> {};

TEST_P(AboutWindowHides, AndComesBackAsItWasWhenPresentedAgain) {
    Win32AboutWindow view(content);
    const HWND window = view.window();
    view.present();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetFocus(), GetDlgItem(window, IDOK));
    GetParam().hide(window);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(IsWindow(window));
    view.present();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(view.ownWindow().title, "About Kestrelbay");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutWindowHides,
    testing::Values(
        HideCase{"Close", [](HWND window) { SendMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0); }},
        HideCase{"Enter",
                 [](HWND window) { SendMessageW(GetDlgItem(window, IDOK), WM_KEYDOWN, VK_RETURN, 0); }},
        HideCase{"Escape",
                 [](HWND window) { SendMessageW(GetDlgItem(window, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
        HideCase{"WindowClose", [](HWND window) { SendMessageW(window, WM_CLOSE, 0, 0); }}),
    [](const testing::TestParamInfo<HideCase>& param) { return std::string(param.param.how); });

} // namespace
} // namespace kestrelbay
