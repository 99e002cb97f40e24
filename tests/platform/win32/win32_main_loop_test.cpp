#include "platform/win32/win32_main_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;

// A loop on this test's thread that cannot hang it: should what a test waits
// for never come, the watchdog fails the test and ends the loop.
class Win32MainLoopTest : public ::testing::Test {
  protected:
    void runUntilQuit() {
        const std::unique_ptr<MainLoop::Timer> watchdog = loop.after(30s, [this] {
            ADD_FAILURE() << "the loop was still running after 30 s";
            loop.quit();
        });
        EXPECT_EQ(loop.run(), 0);
    }

    Win32MainLoop loop{GetModuleHandleW(nullptr)};
};

TEST_F(Win32MainLoopTest, OwnsAHiddenTopLevelWindowASecondStartCanFind) {
    const HWND window = loop.window();
    ASSERT_TRUE(IsWindow(window));
    wchar_t text[64] = {};
    GetClassNameW(window, text, 64);
    EXPECT_EQ(std::wstring(text), L"KestrelbayOwner");
    GetWindowTextW(window, text, 64);
    EXPECT_EQ(std::wstring(text), L"Kestrelbay");
    EXPECT_FALSE(IsWindowVisible(window));
    // Top-level (a child of the desktop, not of the message-only parent),
    // so that broadcasts reach it.
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(loop.instance(), GetModuleHandleW(nullptr));
}

TEST_F(Win32MainLoopTest, PostedCallsRunInOrderAndAPostFromOneRunsAfterThoseAlreadyWaiting) {
    std::vector<std::string> order;
    loop.post([&] {
        order.push_back("first");
        loop.post([&] {
            order.push_back("posted by first");
            loop.quit();
        });
        order.push_back("first, after its post");
    });
    loop.post([&] { order.push_back("second"); });
    EXPECT_TRUE(order.empty()) << "a post waits for the loop";
    runUntilQuit();
    EXPECT_EQ(order,
              (std::vector<std::string>{"first", "first, after its post", "second", "posted by first"}));
}

TEST_F(Win32MainLoopTest, ATimerStopsForGoodWhenItsHandleGoesInsideItsOwnTick) {
    int ticks = 0;
    std::unique_ptr<MainLoop::Timer> timer;
    timer = loop.every(10ms, [&] {
        if (++ticks == 3)
            timer.reset();
    });
    // A second timer at the same pace gives the first every chance to tick again.
    int otherTicks = 0;
    const std::unique_ptr<MainLoop::Timer> other = loop.every(10ms, [&] {
        if (ticks >= 3 && ++otherTicks == 10)
            loop.quit();
    });
    runUntilQuit();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(Win32MainLoopTest, AfterCallsOnceAndNeverOnceItsHandleWent) {
    int once = 0;
    int cancelled = 0;
    std::unique_ptr<MainLoop::Timer> onceHandle;
    onceHandle = loop.after(10ms, [&] {
        ++once;
        onceHandle.reset(); // from within its own call, as the layer does
    });
    loop.after(10ms, [&] { ++cancelled; }).reset();
    int ticks = 0;
    const std::unique_ptr<MainLoop::Timer> pace = loop.every(10ms, [&] {
        if (once == 1 && ++ticks == 10)
            loop.quit();
    });
    runUntilQuit();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(cancelled, 0);
}

TEST(Win32MainLoop, AHandleMayOutliveItsLoopAndPendingCallsAreDropped) {
    bool ran = false;
    std::unique_ptr<MainLoop::Timer> timer;
    {
        Win32MainLoop loop(GetModuleHandleW(nullptr));
        timer = loop.every(10ms, [] {});
        loop.post([&] { ran = true; });
    }
    timer.reset();
    // The dropped call's message, if any is left, finds no window to run it.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_FALSE(ran);
}

TEST_F(Win32MainLoopTest, HandlersAnswerTheirMessagesUntilTakenBack) {
    const UINT message = RegisterWindowMessageW(L"com.kestrelbay.Kestrelbay.LoopTest");
    ASSERT_NE(message, 0u);
    std::vector<std::pair<WPARAM, LPARAM>> heard;
    loop.onMessage(message, [&](WPARAM wParam, LPARAM lParam) {
        heard.emplace_back(wParam, lParam);
        return LRESULT{42};
    });
    EXPECT_EQ(SendMessageW(loop.window(), message, 7, 8), 42);
    loop.onMessage(message, nullptr);
    EXPECT_EQ(SendMessageW(loop.window(), message, 9, 10), 0);
    EXPECT_EQ(heard, (std::vector<std::pair<WPARAM, LPARAM>>{{7, 8}}));
}

// What ends the loop: quit() from a posted call or a timer, and a WM_CLOSE
// from outside (taskkill asks so).
TEST_F(Win32MainLoopTest, EndsOnQuitAndOnWMClose) {
    loop.post([&] { loop.quit(); });
    runUntilQuit();
    PostMessageW(loop.window(), WM_CLOSE, 0, 0);
    runUntilQuit();
    EXPECT_TRUE(IsWindow(loop.window())) << "WM_CLOSE must not destroy the window the loop runs on";
    // Each quit is spent by the run it ended: the next run waits again.
    bool ranLater = false;
    const std::unique_ptr<MainLoop::Timer> later = loop.after(20ms, [&] {
        ranLater = true;
        loop.quit();
    });
    runUntilQuit();
    EXPECT_TRUE(ranLater);
}

// A modal loop (here a message box's) runs the posted calls and timers, and
// a quit() inside it ends the main loop once it returned.
TEST_F(Win32MainLoopTest, PostsAndTimersRunInsideAModalLoopAndQuitThereEndsTheLoop) {
    bool postedRanInside = false;
    bool timerRanInside = false;
    bool inModalLoop = false;
    std::unique_ptr<MainLoop::Timer> tick;
    loop.post([&] {
        inModalLoop = true;
        tick = loop.every(10ms, [&] {
            if (!inModalLoop)
                return;
            timerRanInside = true;
            loop.post([&] {
                postedRanInside = inModalLoop;
                tick.reset();
                loop.quit();
            });
        });
        // The quit ends the message box too (its loop sees WM_QUIT).
        MessageBoxW(loop.window(), L"Kestrelbay test", L"Kestrelbay test", MB_OK);
        inModalLoop = false;
    });
    runUntilQuit();
    EXPECT_TRUE(timerRanInside);
    EXPECT_TRUE(postedRanInside);
}

} // namespace
} // namespace kestrelbay
