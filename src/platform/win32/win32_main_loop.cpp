#include "platform/win32/win32_main_loop.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrelbay {
namespace {

// The message that runs the posted calls. Another process may send it too
// (the window is easy to find); all it can do is run what we posted.
constexpr UINT runPostedMessage = WM_APP;
// Wakes the posted calls when the message queue is full; the timers of
// every() and after() count up from above it.
constexpr UINT_PTR wakeTimer = 1;
constexpr UINT_PTR firstTimer = 16;

UINT timerMilliseconds(std::chrono::milliseconds interval) {
    return static_cast<UINT>(
        std::clamp<std::chrono::milliseconds::rep>(interval.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
}

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")");
}

} // namespace

struct Win32MainLoop::Timers {
    struct Running {
        std::function<void()> call;
        bool once;
    };
    HWND window;
    // Never reused: a WM_TIMER of a stopped timer that was already queued
    // finds no entry rather than another timer's.
    UINT_PTR next = firstTimer;
    std::map<UINT_PTR, std::shared_ptr<Running>> running;
};

namespace {

class Win32Timer final : public MainLoop::Timer {
  public:
    using Stop = std::function<void()>;
    explicit Win32Timer(Stop stop) : stop_(std::move(stop)) {}
    ~Win32Timer() override { stop_(); }

  private:
    Stop stop_;
};

} // namespace

Win32MainLoop::Win32MainLoop(HINSTANCE instance) : instance_(instance) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = &Win32MainLoop::windowProc;
    type.hInstance = instance_;
    type.lpszClassName = windowClass;
    // A loop made again in the same process (the tests do) finds the class there.
    if (!RegisterClassExW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        fail("RegisterClassExW");
    // WS_EX_TOOLWINDOW keeps it off the taskbar and out of Alt+Tab, should
    // anything ever show it.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass, windowTitle, WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, instance_, this);
    if (!window_)
        fail("CreateWindowExW");
    timers_ = std::make_shared<Timers>();
    timers_->window = window_;
}

Win32MainLoop::~Win32MainLoop() {
    // Handles that outlive the loop find their timers gone; posted calls
    // that never ran are dropped, as the layer expects of a loop that ended.
    timers_.reset();
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void Win32MainLoop::onMessage(UINT message, Handler handler) {
    if (handler)
        handlers_[message] = std::move(handler);
    else
        handlers_.erase(message);
}

int Win32MainLoop::run() {
    MSG message;
    while (!quitting_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // A quit() whose WM_QUIT a modal loop ate ends the loop all the same, once
    // that loop has returned; one that is still queued must not end the
    // next loop this thread runs.
    PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    quitting_ = false;
    return 0;
}

std::unique_ptr<MainLoop::Timer> Win32MainLoop::every(std::chrono::milliseconds interval,
                                                      std::function<void()> tick) {
    return start(interval, false, std::move(tick));
}

std::unique_ptr<MainLoop::Timer> Win32MainLoop::after(std::chrono::milliseconds delay,
                                                      std::function<void()> done) {
    return start(delay, true, std::move(done));
}

std::unique_ptr<MainLoop::Timer> Win32MainLoop::start(std::chrono::milliseconds interval, bool once,
                                                      std::function<void()> call) {
    const UINT_PTR id = timers_->next++;
    if (!SetTimer(window_, id, timerMilliseconds(interval), nullptr))
        fail("SetTimer");
    timers_->running.emplace(id, std::make_shared<Timers::Running>(Timers::Running{std::move(call), once}));
    return std::make_unique<Win32Timer>([timers = std::weak_ptr<Timers>(timers_), id] {
        if (const std::shared_ptr<Timers> alive = timers.lock()) {
            KillTimer(alive->window, id);
            alive->running.erase(id);
        }
    });
}

void Win32MainLoop::post(std::function<void()> call) {
    posted_.push_back(Posted{++postedCount_, std::move(call)});
    wake();
}

void Win32MainLoop::wake() {
    // One message per call, rather than one for all that wait: a message a
    // modal loop dropped then delays nothing past the next one.
    if (PostMessageW(window_, runPostedMessage, 0, 0))
        return;
    // The queue is full (10,000 messages); a timer message is made when the
    // queue is read, so it needs no room.
    SetTimer(window_, wakeTimer, USER_TIMER_MINIMUM, nullptr);
}

void Win32MainLoop::runPosted() {
    // Only what was posted before this turn: a call posted by one of these
    // waits for its own message, after whatever else is queued by then.
    const std::uint64_t last = postedCount_;
    while (!posted_.empty() && posted_.front().number <= last) {
        const std::function<void()> call = std::move(posted_.front().call);
        posted_.pop_front();
        call();
    }
}

void Win32MainLoop::quit() {
    quitting_ = true;
    // A menu's modal loop (Wine's at least) goes on through a WM_QUIT; this
    // closes one this thread has open, and does nothing otherwise.
    EndMenu();
    PostQuitMessage(0);
}

LRESULT CALLBACK Win32MainLoop::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* loop = reinterpret_cast<Win32MainLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Until CreateWindowExW has returned, the loop has no window to speak for.
    if (!loop || loop->window_ != window)
        return DefWindowProcW(window, message, wParam, lParam);
    return loop->handle(message, wParam, lParam);
}

LRESULT Win32MainLoop::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == runPostedMessage) {
        runPosted();
        return 0;
    }
    if (message == WM_TIMER) {
        if (wParam == wakeTimer) {
            KillTimer(window_, wakeTimer);
            runPosted();
            return 0;
        }
        const auto found = timers_->running.find(wParam);
        if (found == timers_->running.end()) {
            KillTimer(window_, wParam);
            return 0;
        }
        // Held here, so that a handle destroyed from within the call leaves
        // the call intact until it returns.
        const std::shared_ptr<Timers::Running> running = found->second;
        if (running->once) {
            KillTimer(window_, wParam);
            timers_->running.erase(found);
        }
        running->call();
        return 0;
    }
    if (const auto found = handlers_.find(message); found != handlers_.end()) {
        // A copy: the handler may replace or remove itself.
        const Handler handler = found->second;
        return handler(wParam, lParam);
    }
    if (message == WM_CLOSE) {
        // Someone asked the program to close (taskkill without /F does so):
        // it ends as Quit would, rather than losing the window it runs on.
        quit();
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace kestrelbay
