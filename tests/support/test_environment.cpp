#include "test_environment.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace kestrelbay::testing {
namespace {

const TestEnvironment* currentEnvironment = nullptr;

// Entries the naming tests look up. GIO hides an entry whose Exec program is
// not on PATH, so each names /bin/true, except the one meant to be hidden.
struct Entry {
    const char* file;
    const char* body;
};
const std::vector<Entry> desktopEntries = {
    {"org.example.Editor.desktop", "Name=Text Editor\nName[de]=Texteditor\nExec=/bin/true\n"},
    {"org.example.Viewer.desktop", "Name=Picture Viewer\nName[de]=Bildbetrachter\nExec=/bin/true\n"},
    {"calcpad.desktop", "Name=Calc Pad\nExec=/bin/true\n"},
    {"sketcher.desktop", "Name=Sketcher Studio\nExec=/bin/true\n"},
    {"org.example.Mail.desktop",
     "Name=Mail Reader\nName[de]=Postleser\nStartupWMClass=MailWindow\nExec=/bin/true\n"},
    {"ghost.desktop", "Name=Ghost Entry\nExec=/nonexistent/ghost\n"},
    // Not ours: the binary runs as from its build folder, where no entry
    // names its windows.
};

// Unset and empty alike mean the default, as the XDG base directories have it.
std::string variableOr(const char* name, const std::string& fallback) {
    const char* value = getenv(name);
    return value && *value ? value : fallback;
}

} // namespace

void TestEnvironment::writeDesktopEntry(const std::string& path, const std::string& body) {
    std::ofstream(path) << "[Desktop Entry]\nType=Application\n" << body;
}

std::string TestEnvironment::readFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool TestEnvironment::desktopEntryInstalled(const std::string& id) {
    // Where GIO looks, in its order: the user's data folder, then the system's.
    const std::string folders = variableOr("XDG_DATA_HOME", variableOr("HOME", "") + "/.local/share") + ":" +
                                variableOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && std::filesystem::exists(folder + "/applications/" + id + ".desktop"))
            return true;
        start = end + 1;
    }
    return false;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Without overlaps; an empty part would otherwise never move on.
    const std::size_t step = std::max<std::size_t>(part.size(), 1);
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + step))
        ++count;
    return count;
}

TestEnvironment::TestEnvironment() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kestrelbay-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    root_ = pattern;
    for (const char* sub : {"home", "data/applications", "system-data", "config", "cache", "runtime"})
        std::filesystem::create_directories(root_ + "/" + sub);
    chmod((root_ + "/runtime").c_str(), 0700);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ + "/system-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1); // openbox's default rc.xml lives there
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP", "XAUTHORITY"})
        unsetenv(name);
    // Keep GIO to its local implementations: no session bus, no gvfs daemons.
    setenv("GIO_USE_VFS", "local", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    for (const Entry& entry : desktopEntries)
        writeDesktopEntry(applicationsDirectory() + "/" + entry.file, entry.body);
    currentEnvironment = this;
}

TestEnvironment::~TestEnvironment() {
    currentEnvironment = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

const TestEnvironment& TestEnvironment::current() {
    if (!currentEnvironment)
        throw std::logic_error("no test environment");
    return *currentEnvironment;
}

std::string TestEnvironment::makeDirectory(const std::string& prefix) const {
    std::string pattern = root_ + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create " + pattern);
    return pattern;
}

} // namespace kestrelbay::testing
