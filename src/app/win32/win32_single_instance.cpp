#include "app/win32/win32_single_instance.h"

#include "app/hand_over.h"

#include <chrono>
#include <thread>
#include <utility>

namespace kestrelbay {

namespace {

using namespace std::chrono_literals;

// The first instance's answers to a later start.
constexpr LRESULT shown = 1;
constexpr LRESULT notYet = 2;

// The first instance's hidden window; it is made a moment after the mutex,
// and a watch (--watch) holds no mutex and has none.
HWND firstInstanceWindow(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (HWND window = FindWindowW(L"KestrelbayOwner", L"Kestrelbay"))
            return window;
        if (std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(50ms);
    }
}

bool isEventsWindowOf(HWND window, DWORD pid) {
    if (!window)
        return false;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    return owner == pid && std::wstring_view(className) == L"KestrelbayEventsWindow";
}

// Whether the first instance's events window became the foreground window:
// what the user sees, not what was asked for.
ShowOutcome outcomeFor(DWORD pid) {
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (isEventsWindowOf(GetForegroundWindow(), pid))
            return ShowOutcome::Active;
        std::this_thread::sleep_for(20ms);
    }
    return ShowOutcome::Behind;
}

int handOver(std::ostream& out, std::ostream& err) {
    HWND first = firstInstanceWindow(5s);
    if (!first) {
        out << "Kestrelbay is already running but is still starting up (it may be waiting for you in a "
               "dialog); try again in a moment.\n"
            << std::flush;
        return 0;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(first, &pid);
    // We were started by the user, so we may pass on the right to take the
    // foreground; without it Windows would only flash the first's taskbar button.
    AllowSetForegroundWindow(pid);
    DWORD_PTR answer = 0;
    const UINT message = RegisterWindowMessageW(Win32SingleInstance::showMessageName);
    if (!SendMessageTimeoutW(first, message, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer)) {
        err << "Kestrelbay is already running but did not answer (error " << GetLastError() << ").\n"
            << std::flush;
        return 1;
    }
    if (answer == static_cast<DWORD_PTR>(notYet)) {
        out << "Kestrelbay is already running but is still starting up (it may be waiting for you in a "
               "dialog); try again in a moment.\n"
            << std::flush;
        return 0;
    }
    if (answer != static_cast<DWORD_PTR>(shown)) {
        err << "Kestrelbay is already running but gave an answer this version does not know.\n" << std::flush;
        return 1;
    }
    out << handOverSentence(outcomeFor(pid)) << std::flush;
    return 0;
}

} // namespace

Win32SingleInstance Win32SingleInstance::claim(std::ostream& out, std::ostream& err) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName);
    const DWORD error = GetLastError();
    if (!mutex) {
        err << "Kestrelbay: cannot create its instance mutex (error " << error
            << "); starting without checking for another instance.\n"
            << std::flush;
        return Win32SingleInstance(nullptr, std::nullopt);
    }
    if (error != ERROR_ALREADY_EXISTS)
        return Win32SingleInstance(mutex, std::nullopt);
    CloseHandle(mutex);
    return Win32SingleInstance(nullptr, handOver(out, err));
}

Win32SingleInstance::Win32SingleInstance(Win32SingleInstance&& other) noexcept
    : mutex_(std::exchange(other.mutex_, nullptr)), exitStatus_(other.exitStatus_) {}

Win32SingleInstance::~Win32SingleInstance() {
    if (mutex_)
        CloseHandle(mutex_);
}

void Win32SingleInstance::serve(Win32MainLoop& loop, std::function<bool()> show) {
    // Anyone on this desktop may send it; all it can do is show our window.
    loop.onMessage(RegisterWindowMessageW(showMessageName),
                   [show = std::move(show)](WPARAM, LPARAM) -> LRESULT { return show() ? shown : notYet; });
}

} // namespace kestrelbay
