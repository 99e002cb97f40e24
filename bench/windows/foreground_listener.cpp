// The least a watcher of foreground changes can do on Windows: one
// out-of-context hook, a line per event, nothing else. What it costs and
// catches is the floor any real watcher is measured against.
#include "bench_output.h"

#include <cstdio>

namespace {

void CALLBACK foregroundChanged(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD) {
    kestrelbay::writeLine(kestrelbay::foregroundLine(kestrelbay::preciseTime(), window));
}

} // namespace

int wmain() {
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                         foregroundChanged, 0, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        std::fputs("foreground_listener: SetWinEventHook failed\n", stderr);
        return 1;
    }
    kestrelbay::writeLine("listening");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    UnhookWinEvent(hook);
    return 0;
}
