// Asks for the foreground window at a fixed interval, as time trackers do,
// and prints a line each time it finds another one: what such a tool can
// see of switches that come and go between two looks.
#include "bench_output.h"

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 || std::wcstoul(argv[1], nullptr, 10) == 0) {
        std::fputs("usage: foreground_poller.exe INTERVAL_MS\n", stderr);
        return 2;
    }
    const auto interval = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    kestrelbay::writeLine("polling every " + std::to_string(interval) + " ms");
    HWND last = nullptr;
    for (;;) {
        HWND now = GetForegroundWindow();
        if (now != last) {
            kestrelbay::writeLine(kestrelbay::foregroundLine(kestrelbay::preciseTime(), now));
            last = now;
        }
        Sleep(interval);
    }
}
