// Window descriptions of any bytes, as our KWin script and GNOME Shell
// extension pass them on from the compositor and the window's own client:
// whatever is named comes out clean, capped and non-empty, a window class
// always names an application, the title is clean, and a process is given
// only as the desktop itself knows it.
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "utf8_check.h"

#include "platform/gnome/focus_report.h"
#include "platform/kwin/kwin_window.h"
#include "platform/safe_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kestrelbay;

namespace {

std::filesystem::path dataRoot;

void removeDataRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(dataRoot, ignored);
}

void checkText(const std::optional<std::string>& text) {
    if (!text)
        return;
    FUZZ_CHECK(!text->empty() && text->size() <= maxTextBytes);
    FUZZ_CHECK(fuzz::isValidUtf8(*text) && fuzz::isFreeOfControls(*text));
}

std::string takeText(fuzz::FuzzInput& input) {
    return std::string(input.takeText(input.take<std::uint8_t>() % 64));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One installed application, so that lookups can hit as well as miss.
    char pattern[] = "/tmp/kestrelbay-window-report-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    dataRoot = pattern;
    std::atexit(removeDataRoot);
    std::filesystem::create_directories(dataRoot / "data" / "applications");
    std::ofstream(dataRoot / "data" / "applications" / "org.example.Editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=true\nStartupWMClass=EditorWindow\n";
    setenv("XDG_DATA_DIRS", (dataRoot / "data").c_str(), 1);
    setenv("XDG_DATA_HOME", (dataRoot / "home").c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DesktopEntryIndex entries;
    fuzz::FuzzInput input(data, size);

    KWinWindow window;
    window.resourceClass = takeText(input);
    window.resourceName = takeText(input);
    window.desktopFileName = takeText(input);
    window.caption = takeText(input);
    window.pid = input.take<std::uint32_t>();
    window.pidClaimedByClient = input.take<std::uint8_t>() & 1;
    const RunningApplication kwin = identityForKWinWindow(entries, window);
    checkText(kwin.localizedName);
    checkText(kwin.bundleIdentifier);
    checkText(titleOfKWinWindow(window));
    // A process only from KWin's own knowledge, and only one that can exist.
    if (kwin.processIdentifier)
        FUZZ_CHECK(!window.pidClaimedByClient && *kwin.processIdentifier == window.pid && window.pid > 0 &&
                   window.pid <= (1u << 22));
    else
        FUZZ_CHECK(window.pidClaimedByClient || window.pid == 0 || window.pid > (1u << 22));
    // The class alone always names something.
    if (!safeText(window.resourceClass, maxTextBytes).empty())
        FUZZ_CHECK(kwin.localizedName && kwin.bundleIdentifier);

    FocusReport report;
    report.appId = takeText(input);
    report.appName = takeText(input);
    report.wmClass = takeText(input);
    report.sandboxedAppId = takeText(input);
    report.title = takeText(input);
    report.pid = input.take<std::uint32_t>();
    const std::optional<RunningApplication> gnome = identityForFocus(entries, report);
    if (gnome) {
        checkText(gnome->localizedName);
        checkText(gnome->bundleIdentifier);
        FUZZ_CHECK(gnome->localizedName || gnome->bundleIdentifier);
        FUZZ_CHECK(gnome->processIdentifier == (report.pid > 0 && report.pid <= (1u << 22)
                                                    ? std::optional<std::int64_t>(report.pid)
                                                    : std::nullopt));
    }
    checkText(titleOfFocus(report));
    if (!safeText(report.wmClass, maxTextBytes).empty())
        FUZZ_CHECK(gnome && gnome->bundleIdentifier);
    return 0;
}
