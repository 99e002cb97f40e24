#include "app/win32/windows_watch.h"

#include "platform/clock.h"
#include "platform/win32/win32_activation_source.h"
#include "platform/win32/win32_process_reader.h"
#include "platform/win32/win32_text_comparison.h"

#include <windows.h>

#include <atomic>

namespace kestrelbay {

namespace {

std::atomic<DWORD> watchThread{0};

// Runs on a thread of the console's own: it only tells the watching thread to end.
BOOL WINAPI endOnConsoleEvent(DWORD) {
    PostThreadMessageW(watchThread.load(), WM_QUIT, 0, 0);
    return TRUE;
}

} // namespace

int runWindowsWatch(ActivationWatch::Format format, std::ostream& out, std::ostream& err) {
    watchThread = GetCurrentThreadId();
    // The thread needs a message queue before the console handler can post to it.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    SetConsoleCtrlHandler(endOnConsoleEvent, TRUE);
    Win32ActivationSource source;
    SystemClock clock;
    Win32TextComparison text;
    Win32ProcessReader processes;
    ActivationWatch watch(source, clock, text, processes, out, format, [] { PostQuitMessage(0); });
    source.run([&err](const std::string& why) {
        err << "Kestrelbay: " << why << '\n' << std::flush;
        PostQuitMessage(1);
    });
    int status = 0;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (got == 0)
        status = static_cast<int>(message.wParam);
    SetConsoleCtrlHandler(endOnConsoleEvent, FALSE);
    return status;
}

} // namespace kestrelbay
