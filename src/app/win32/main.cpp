#include "app/parvane_app.h"
#include "app/win32/standard_streams.h"
#include "app/win32/win32_single_instance.h"
#include "app/win32/windows_command_line.h"
#include "app/win32/windows_watch.h"
#include "platform/clock.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_activation_source.h"
#include "platform/win32/win32_date_formatting.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_file_opener.h"
#include "platform/win32/win32_file_writer.h"
#include "platform/win32/win32_front_end.h"
#include "platform/win32/win32_login_item.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_text_comparison.h"
#include "platform/win32/win32_tray_hosts.h"
#include "ui/texts.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> argumentsAfterProgramName() {
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments.push_back(kestrelbay::narrow(argv[i]));
        LocalFree(argv);
    }
    return arguments;
}

std::filesystem::path ownExecutable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// COM for the save dialog, in the apartment a window's thread needs.
class ComApartment {
  public:
    ComApartment()
        : initialised_(
              SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (initialised_)
            CoUninitialize();
    }

  private:
    bool initialised_;
};

// Ctrl+C in the console Kestrelbay was started from, or that console
// closing, ends it as Quit does, so its icon leaves the notification area.
HWND quitWindow = nullptr;
HANDLE endedEvent = nullptr;

BOOL WINAPI quitOnConsoleEvent(DWORD event) {
    if (quitWindow)
        PostMessageW(quitWindow, WM_CLOSE, 0, 0);
    // Windows ends the process once this returns from a closing console:
    // the tidying up gets its few seconds first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(endedEvent, 4000);
    return TRUE;
}

int runTray(HINSTANCE instance, kestrelbay::StandardStreams& streams) {
    using namespace kestrelbay;
    // Before anything is shown: a second start must not touch what the first one set up.
    Win32SingleInstance single = Win32SingleInstance::claim(streams.out(), streams.err());
    if (const std::optional<int> status = single.exitStatus())
        return *status;

    const ComApartment com;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    Win32MainLoop loop(instance);
    // Answered from the moment our window exists: a later start asking
    // before the application is up hears that it is still starting.
    std::unique_ptr<ParvaneApp> app;
    single.serve(loop, [&app] {
        if (!app)
            return false;
        app->menuBarController->bringEventsWindowForward(nullptr);
        return true;
    });
    quitWindow = loop.window();
    SetConsoleCtrlHandler(quitOnConsoleEvent, TRUE);

    Win32ActivationSource source;
    SystemClock clock;
    Win32DateFormatting dates;
    Win32TextComparison text;
    Win32Dialogs dialogs(texts::appName);
    Win32FileOpener fileOpener;
    Win32FileWriter fileWriter;
    Win32LoginItem loginItem(ownExecutable());
    Win32TrayHosts trayHosts;
    Win32FrontEnd frontEnd(loop, &trayHosts);
    app = std::make_unique<ParvaneApp>(PlatformServices{source, clock, dates, text, dialogs, fileOpener,
                                                        fileWriter, streams.out(), streams.err(), loginItem,
                                                        trayHosts, frontEnd, loop, nullptr});
    // Nothing takes the foreground hook away while the session lasts; the
    // handler is there for the interface's sake and ends the loop cleanly.
    source.run([&streams, &loop](const std::string& message) {
        streams.err() << "Kestrelbay: " << message << '\n' << std::flush;
        loop.quit();
    });
    const int status = loop.run();
    app.reset();
    quitWindow = nullptr;
    return status;
}

// Says why the program cannot go on, where the user will see it: a GUI
// program started from Explorer has no console.
void tellFailure(kestrelbay::StandardStreams& streams, const std::string& message) {
    streams.err() << "Kestrelbay: " << message << '\n' << std::flush;
    if (!streams.errReaches())
        MessageBoxW(nullptr, kestrelbay::widen(message).c_str(), L"Kestrelbay", MB_OK | MB_ICONERROR);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace kestrelbay;
    endedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    StandardStreams streams;
    int status = 1;
    try {
        const CommandLine commandLine =
            readWindowsCommandLine(argumentsAfterProgramName(), streams.out(), streams.err());
        if (commandLine.exitCode) {
            status = *commandLine.exitCode;
        } else if (commandLine.watch) {
            if (!streams.outReaches()) {
                // Started from Explorer or a shortcut, a watch would print
                // into nothing and run unseen until Task Manager ended it.
                tellFailure(streams,
                            "--watch prints on standard output, and this start has none: run it in a "
                            "console (cmd or PowerShell) or redirect its output to a file.");
                status = 2;
            } else {
                status = runWindowsWatch(commandLine.json ? ActivationWatch::Format::Json
                                                          : ActivationWatch::Format::Text,
                                         streams.out(), streams.err());
            }
        } else {
            status = runTray(instance, streams);
        }
    } catch (const std::exception& error) {
        // Windows refused a window, a timer or the like: say so instead of vanishing.
        tellFailure(streams, std::string("cannot go on: ") + error.what());
        status = 1;
    }
    streams.out() << std::flush;
    streams.err() << std::flush;
    SetEvent(endedEvent);
    return status;
}
