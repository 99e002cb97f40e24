#pragma once

#include "platform/main_loop.h"

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace kestrelbay {

// The main loop as Windows runs it: one hidden top-level window owns every
// timer and posted call, and whatever else wants a window's messages (the
// tray icon's callbacks, a second start's request) asks that window for
// them. Posted calls and timers are window messages, so they also run in
// the modal loops of menus and dialogs. Made and used on one thread.
class Win32MainLoop final : public MainLoop {
  public:
    using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

    // Throws std::runtime_error when the window cannot be made.
    explicit Win32MainLoop(HINSTANCE instance);
    ~Win32MainLoop() override;

    // Never shown. Top-level, not message-only, so that broadcasts such as
    // "TaskbarCreated" reach it, and FindWindowW finds it by class and title.
    HWND window() const { return window_; }
    HINSTANCE instance() const { return instance_; }

    // `handler` answers `message` (a registered one too) sent to window();
    // an empty one takes it back. The private message of post() (WM_APP)
    // and WM_TIMER stay the loop's own; WM_CLOSE, unless handled here,
    // ends the loop as quit() does.
    void onMessage(UINT message, Handler handler);

    // Dispatches messages until quit() (or a WM_QUIT from elsewhere), then
    // returns 0. It may run again afterwards.
    int run();

    std::unique_ptr<Timer> every(std::chrono::milliseconds interval, std::function<void()> tick) override;
    std::unique_ptr<Timer> after(std::chrono::milliseconds delay, std::function<void()> done) override;
    void post(std::function<void()> call) override;
    // PostQuitMessage(0), and more: an open menu closes, and the loop also
    // ends once the event at hand returns when a modal loop (a dialog's)
    // ended on the WM_QUIT without posting it again.
    void quit() override;

    // What the window's class and title are, for a second start to find it.
    static constexpr const wchar_t* windowClass = L"KestrelbayOwner";
    static constexpr const wchar_t* windowTitle = L"Kestrelbay";

  private:
    struct Timers;
    struct Posted {
        std::uint64_t number;
        std::function<void()> call;
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    std::unique_ptr<Timer> start(std::chrono::milliseconds interval, bool once, std::function<void()> call);
    void wake();
    void runPosted();

    HINSTANCE instance_;
    HWND window_ = nullptr;
    std::shared_ptr<Timers> timers_;
    std::map<UINT, Handler> handlers_;
    std::deque<Posted> posted_;
    std::uint64_t postedCount_ = 0;
    bool quitting_ = false;
};

} // namespace kestrelbay
