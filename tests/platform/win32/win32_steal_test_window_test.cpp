/*
 * Creates the real steal test window and asks Windows about its class, styles, texts, size, place
 * and focus. The first test looks at the window before it is presented, the second follows it from
 * `present()` through a refused close to the destruction of its object.
 */
#include "platform/win32/win32_steal_test_window.h"

#include "platform/win32/win32_dpi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kestrelbay {
namespace {

std::wstring textOf(HWND window) {
    // One more than the length, because `GetWindowTextW` also writes a terminator; the resize
    // below drops it again.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

const StealTestTexts texts{"Focus Steal Test",
                           "Testing Focus Steal\n\nThis window will close automatically."};

TEST(StealTestWindow, IsATitledTopmostWindowWithNoControlToCloseIt) {
    Win32StealTestWindow view(texts);
    const HWND window = view.window();
    ASSERT_NE(window, nullptr);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"KestrelbayStealTest");
    EXPECT_EQ(textOf(window), L"Focus Steal Test");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    // `WS_CAPTION` is made of two bits, so the whole mask is compared; a nonzero result could come
    // from a border alone.
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    const HWND message = GetDlgItem(window, Win32StealTestWindow::messageId);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(textOf(message), L"Testing Focus Steal\r\n\r\nThis window will close automatically.");

    RECT client{};
    GetClientRect(window, &client);
    const UINT dpi = windowDpi(window);
    EXPECT_EQ(client.right, scaled(300, dpi));
    EXPECT_EQ(client.bottom, scaled(150, dpi));
}

TEST(StealTestWindow, IsCentredTakesTheFocusAndGoesWithItsObject) {
    // Declared outside the block so that the handle can be checked after its object is gone.
    HWND window = nullptr;
    {
        Win32StealTestWindow view(texts);
        window = view.window();
        view.present();
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(GetFocus(), window);

        RECT frame{};
        GetWindowRect(window, &frame);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor));
        const RECT& area = monitor.rcWork;
        // Compares doubled centres, which avoids halves. A frame 301 wide on an area from 0 to
        // 1920 may span 809 to 1110: 1919 against 1920, the allowed 1.
        EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 1);
        EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 1);

        SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindowVisible(window)) << "it closes when its test ends, not before";
    }
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
} // namespace kestrelbay
