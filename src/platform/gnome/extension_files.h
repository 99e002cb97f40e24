#pragma once

#include <filesystem>
#include <string>

namespace kestrelbay::gnome {

// Where the two formats of our extension are: the ES module one for GNOME
// 45 and later, the legacy one for 43 and 44.
struct ExtensionFiles {
    std::filesystem::path esModules;
    std::filesystem::path legacy;
    // Next to the running binary: <bin>/../share/..., installed or built.
    static ExtensionFiles besideExecutable();
};

// Whether the copy of our extension that GNOME Shell would load at the next
// login (the first it finds) lists this major version of the Shell.
bool matchingCopyInstalled(int shellMajor);

// Copies the extension in folder `from` into the user's extension folder,
// replacing an older copy of ours; the copy appears whole or not at all.
// Where it went, or nothing and why in error.
bool installForUser(const std::filesystem::path& from, std::filesystem::path& installedAt,
                    std::string& error);

} // namespace kestrelbay::gnome
