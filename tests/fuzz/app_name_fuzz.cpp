// App ids of any bytes named through real desktop entries (GIO reading a
// private data folder) and our own, which is known without being installed:
// a clean name and id always, the entry's when the id names one, the id
// itself when nothing does.
#include "fuzz_check.h"
#include "utf8_check.h"

#include "build_info.h"
#include "platform/desktop/app_id_naming.h"
#include "platform/safe_text.h"

#include <cstddef>
#include <cstdint>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kestrelbay;

namespace {

struct Installed {
    const char* id;
    const char* wmClass;
    const char* expectedName;
    const char* contents;
};

// Exec names a program on PATH: GIO hides entries whose program it cannot find.
const std::array<Installed, 5> installed{{
    {"org.example.Editor", "EditorWindow", "Text Editor",
     "[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\nExec=true\n"
     "StartupWMClass=EditorWindow\n"},
    {"mail", "Mail-Bin", "Mail Reader",
     "[Desktop Entry]\nType=Application\nName=Mail Reader\nExec=true %U\nStartupWMClass=Mail-Bin\n"},
    {"CalcPad", nullptr, "Calc Pad", "[Desktop Entry]\nType=Application\nName=Calc Pad\nExec=true\n"},
    // A name that breaks a line is cleaned like any other untrusted text.
    {"two-lines", nullptr, "Two\xEF\xBF\xBDLines",
     "[Desktop Entry]\nType=Application\nName=Two\\nLines\nExec=true\n"},
    {"long-name", nullptr, nullptr, nullptr}, // written below: a name far past the cap
}};

// Every entry an id may lead to: the installed ones, and ours, which is
// known as if installed though none is written.
const std::vector<Installed> named = [] {
    std::vector<Installed> entries(installed.begin(), installed.end());
    entries.push_back({applicationId, applicationName, applicationName, nullptr});
    return entries;
}();

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::filesystem::path dataRoot;

void removeDataRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(dataRoot, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // GLib reads the folders once, so they are in place before the first lookup.
    char pattern[] = "/tmp/kestrelbay-app-name-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    const std::filesystem::path root = pattern;
    dataRoot = root;
    std::atexit(removeDataRoot);
    const std::filesystem::path applications = root / "data" / "applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(root / "home");
    for (const Installed& entry : installed) {
        std::ofstream file(applications / (std::string(entry.id) + ".desktop"));
        if (entry.contents)
            file << entry.contents;
        else
            file << "[Desktop Entry]\nType=Application\nExec=true\nName="
                 << std::string(3 * maxTextBytes, 'x') << '\n';
    }
    setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "home").c_str(), 1);
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DesktopEntryIndex entries;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const RunningApplication identity = identityForAppId(entries, raw);
    const std::string cleaned = safeText(raw, maxTextBytes);
    if (cleaned.empty()) {
        FUZZ_CHECK(!identity.localizedName && !identity.bundleIdentifier);
        return 0;
    }
    FUZZ_CHECK(identity.localizedName && identity.bundleIdentifier);
    for (const std::string* text : {&*identity.localizedName, &*identity.bundleIdentifier}) {
        FUZZ_CHECK(!text->empty() && text->size() <= maxTextBytes);
        FUZZ_CHECK(fuzz::isValidUtf8(*text) && fuzz::isFreeOfControls(*text));
    }
    bool known = false;
    for (const Installed& entry : named) {
        if (cleaned == entry.id) {
            FUZZ_CHECK(*identity.bundleIdentifier == entry.id);
            if (entry.expectedName)
                FUZZ_CHECK(*identity.localizedName == entry.expectedName);
        }
        known = known || lower(cleaned) == lower(entry.id) ||
                (entry.wmClass && lower(cleaned) == lower(entry.wmClass));
    }
    if (!known)
        FUZZ_CHECK(*identity.localizedName == cleaned && *identity.bundleIdentifier == cleaned);
    else
        FUZZ_CHECK(std::any_of(named.begin(), named.end(), [&](const Installed& entry) {
            return *identity.bundleIdentifier == entry.id;
        }));
    return 0;
}
