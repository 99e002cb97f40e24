#pragma once

#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay::gnome {

// Where the two formats of our extension are: the ES module one for GNOME
// 45 and later, the legacy one for 43 and 44.
struct ExtensionFiles {
    std::filesystem::path esModules;
    std::filesystem::path legacy;
    // Next to the running binary: <bin>/../share/..., installed or built.
    static ExtensionFiles besideExecutable();
};

// The user's own extension folder, the first GNOME Shell looks in:
// $XDG_DATA_HOME/gnome-shell/extensions.
std::filesystem::path userExtensionFolder();

// Whether a metadata shell-version list names this major version ("50" or
// "50.1" do; "5" does not).
bool listsMajor(const QStringList& shellVersions, int shellMajor);

// The newest major version the extension in this folder lists; nothing when
// its metadata cannot be read.
std::optional<int> newestListedMajor(const std::filesystem::path& extensionFolder);

// Whether the copy of the extension in this folder lists this major version
// of the Shell; false when its metadata cannot be read.
bool copyFitsShell(const std::filesystem::path& extensionFolder, int shellMajor);

// Whether the copy of our extension that GNOME Shell would load at the next
// login (the first it finds) lists this major version of the Shell.
bool matchingCopyInstalled(int shellMajor);

// Whether our copy in the user's extension folder is older than the
// extension in folder `ours`: made by an earlier Kestrelbay, it lacks what
// this one asks of it. False when there is no such copy, or either metadata
// cannot be read.
bool userCopyOlderThan(const std::filesystem::path& ours);

// Copies the extension in folder `from` (every file in it) into the user's extension folder,
// replacing an older copy of ours; the copy appears whole or not at all.
// With alsoForMajor, the copy's metadata names that version of the Shell
// too: a Shell newer than any we list loads nothing that does not name it.
// False, and why in error, when it cannot.
bool installForUser(const std::filesystem::path& from, std::optional<int> alsoForMajor,
                    std::filesystem::path& installedAt, std::string& error);

// What removing our copy from the user's extension folder came to; each text
// says, for the user, what was removed or why something was left.
struct UserCopyRemoval {
    std::vector<std::string> removed;
    std::vector<std::string> left; // not ours to remove, or could not be removed
};

// Removes our copy of the extension (and a copy half made by an install
// that was cut short) from the user's extension folder. Only a folder whose
// metadata names our uuid is removed; a link in its place is left alone,
// as is everything it points to.
UserCopyRemoval removeUserCopy();

} // namespace kestrelbay::gnome
