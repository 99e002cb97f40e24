// Makes the switches every watcher is measured on, as commands on standard
// input ask, and prints when it made each one (the wall clock just before
// the call), so the runner can set each watcher's line beside it:
//   front NAME       the window titled NAME to the front
//   steal MS         B to the front, MS ms later A back (A must be in front)
//   flood N          N calls alternating A, B, A... (A first)
//   quit
// Wine keeps no foreground lock, so SetForegroundWindow from here works on
// the windows of other processes.
#include "bench_output.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using kestrelbay::preciseTime;
using kestrelbay::writeLine;

HWND findWindow(const wchar_t* title) {
    // The runner starts the windows' programs just before this one.
    for (int tries = 0; tries < 200; ++tries) {
        if (HWND window = FindWindowW(L"KestrelbayBenchWindow", title))
            return window;
        Sleep(50);
    }
    return nullptr;
}

// A wait measured on the performance counter: Sleep's granularity would
// blur a 1 ms steal.
void hold(double milliseconds) {
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const auto ticks = static_cast<LONGLONG>(milliseconds * static_cast<double>(frequency.QuadPart) / 1000.0);
    do
        QueryPerformanceCounter(&now);
    while (now.QuadPart - start.QuadPart < ticks);
}

std::string stamp(std::uint64_t time) {
    return std::to_string(time);
}

} // namespace

int wmain() {
    HWND alpha = findWindow(L"Alpha");
    HWND beta = findWindow(L"Beta");
    if (!alpha || !beta) {
        std::fputs("foreground_switcher: the windows Alpha and Beta were not found\n", stderr);
        return 1;
    }
    writeLine("ready");
    std::string command;
    while (std::cin >> command) {
        if (command == "front") {
            std::string name;
            std::cin >> name;
            HWND target = name == "Beta" ? beta : alpha;
            const std::uint64_t time = preciseTime();
            const bool done = SetForegroundWindow(target) != FALSE;
            writeLine(stamp(time) + " front " + name + (done ? " ok" : " refused"));
        } else if (command == "steal") {
            double milliseconds = 0;
            std::cin >> milliseconds;
            const std::uint64_t taken = preciseTime();
            SetForegroundWindow(beta);
            // Whether B really was in front, as far as Wine's server knows.
            const bool happened = GetForegroundWindow() == beta;
            if (milliseconds > 0)
                hold(milliseconds);
            const std::uint64_t back = preciseTime();
            SetForegroundWindow(alpha);
            writeLine(stamp(taken) + " " + stamp(back) + " steal " + (happened ? "happened" : "missed"));
        } else if (command == "flood") {
            int count = 0;
            std::cin >> count;
            std::string times;
            for (int i = 0; i < count; ++i) {
                times += stamp(preciseTime()) + (i + 1 < count ? " " : "");
                SetForegroundWindow(i % 2 == 0 ? alpha : beta);
            }
            // One line after the flood: printing between the calls would slow it.
            writeLine("flood " + times);
        } else if (command == "which") {
            writeLine("front " + kestrelbay::windowTitle(GetForegroundWindow()));
        } else if (command == "quit") {
            break;
        } else {
            writeLine("unknown command " + command);
        }
    }
    return 0;
}
