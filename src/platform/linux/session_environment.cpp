#include "session_environment.h"

#include <sys/stat.h>

#include <cstdlib>

namespace kestrelbay {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

SessionEnvironment SessionEnvironment::fromProcess() {
    return SessionEnvironment{variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"),
                              variable("DISPLAY"),          variable("XDG_CURRENT_DESKTOP"),
                              variable("XDG_RUNTIME_DIR"),  variable("DBUS_SESSION_BUS_ADDRESS")};
}

bool SessionEnvironment::sessionBusExpected() const {
    if (!sessionBusAddress.empty())
        return true;
    if (runtimeDirectory.empty() || runtimeDirectory.front() != '/')
        return false;
    struct stat info {};
    return stat((runtimeDirectory + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool SessionEnvironment::isWayland() const {
    return !waylandDisplay.empty() || equalIgnoringAsciiCase(sessionType, "wayland");
}

bool SessionEnvironment::desktopIs(std::string_view desktop) const {
    std::string_view rest = currentDesktop;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        if (equalIgnoringAsciiCase(rest.substr(0, colon), desktop))
            return true;
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

} // namespace kestrelbay
