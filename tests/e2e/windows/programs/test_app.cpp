// A stand-in application for the end-to-end tests: one titled window, and
// on each "steal MS" line on standard input it takes the foreground from
// the window that has it and gives it back MS milliseconds later, as a
// program stealing the focus in one burst would. It answers each line on
// standard output and ends when its input closes.

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr UINT stealMessage = WM_APP + 1;

void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

void stealForeground(HWND self, unsigned milliseconds) {
    HWND previous = GetForegroundWindow();
    if (previous == nullptr || previous == self) {
        say("error: another window must have the foreground\n");
        return;
    }
    const BOOL took = SetForegroundWindow(self);
    if (milliseconds > 0)
        Sleep(milliseconds);
    const BOOL gave = SetForegroundWindow(previous);
    say(took && gave ? "stolen\n" : "error: SetForegroundWindow failed\n");
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case stealMessage:
        stealForeground(window, static_cast<unsigned>(wParam));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Reads the commands off the window's thread, which must keep its message
// loop turning; each is handed over as a message, so they run in order.
void readCommands(HWND window) {
    std::string line;
    while (std::getline(std::cin, line)) {
        unsigned milliseconds = 0;
        if (std::sscanf(line.c_str(), "steal %u", &milliseconds) == 1)
            PostMessageW(window, stealMessage, milliseconds, 0);
        else
            say("error: unknown command\n");
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 || std::wcscmp(argv[1], L"--title") != 0) {
        std::fprintf(stderr, "usage: test_app --title TITLE\n");
        return 2;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"KestrelbayTestApp";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, argv[2], WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "test_app: CreateWindowExW failed (%lu)\n", GetLastError());
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    say("shown\n");
    std::thread(readCommands, window).detach();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The reader may still block on its input: the process ends without it.
    std::fflush(stdout);
    ExitProcess(0);
}
