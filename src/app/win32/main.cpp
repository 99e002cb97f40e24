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

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace kestrelbay;
    StandardStreams streams;
    const CommandLine commandLine =
        readWindowsCommandLine(argumentsAfterProgramName(), streams.out(), streams.err());
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    if (commandLine.watch)
        return runWindowsWatch(commandLine.json ? ActivationWatch::Format::Json
                                                : ActivationWatch::Format::Text,
                               streams.out(), streams.err());

    // Before anything is shown: a second start must not touch what the first one set up.
    Win32SingleInstance single = Win32SingleInstance::claim(streams.out(), streams.err());
    if (const std::optional<int> status = single.exitStatus())
        return *status;

    const ComApartment com;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    Win32MainLoop loop(instance);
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
    auto app = std::make_unique<ParvaneApp>(PlatformServices{source, clock, dates, text, dialogs, fileOpener,
                                                             fileWriter, streams.out(), streams.err(),
                                                             loginItem, trayHosts, frontEnd, loop, nullptr});
    single.serve(loop, [&app] {
        if (!app)
            return false;
        app->menuBarController->bringEventsWindowForward(nullptr);
        return true;
    });
    // Nothing takes the foreground hook away while the session lasts; the
    // handler is there for the interface's sake and ends the loop cleanly.
    source.run([&streams, &loop](const std::string& message) {
        streams.err() << "Kestrelbay: " << message << '\n' << std::flush;
        loop.quit();
    });
    const int status = loop.run();
    app.reset();
    return status;
}
