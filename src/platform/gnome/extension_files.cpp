#include "extension_files.h"

#include "shell_extension.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gio/gio.h>

#include <system_error>
#include <vector>

namespace kestrelbay::gnome {
namespace {

namespace fs = std::filesystem;

// Where GNOME Shell looks for extensions, in its order: the first copy of a
// uuid wins.
std::vector<fs::path> extensionFolders() {
    std::vector<fs::path> folders{fs::path(g_get_user_data_dir()) / "gnome-shell" / "extensions"};
    for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir)
        folders.push_back(fs::path(*dir) / "gnome-shell" / "extensions");
    return folders;
}

bool fitsShell(const fs::path& metadataFile, int major) {
    QFile file(QString::fromStdString(metadataFile.string()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonValue versions = QJsonDocument::fromJson(file.read(64 * 1024)).object().value("shell-version");
    const QString wanted = QString::number(major);
    for (const QJsonValue& version : versions.toArray())
        if (version.toString() == wanted || version.toString().startsWith(wanted + QLatin1Char('.')))
            return true;
    return false;
}

} // namespace

ExtensionFiles ExtensionFiles::besideExecutable() {
    const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
    return ExtensionFiles{bin / KESTRELBAY_ESM_EXTENSION_FROM_BIN,
                          bin / KESTRELBAY_LEGACY_EXTENSION_FROM_BIN};
}

bool matchingCopyInstalled(int major) {
    for (const fs::path& folder : extensionFolders()) {
        const fs::path metadata = folder / extensionUuid / "metadata.json";
        std::error_code ignored;
        if (fs::exists(metadata, ignored))
            return fitsShell(metadata, major);
    }
    return false;
}

bool installForUser(const fs::path& from, fs::path& installedAt, std::string& error) {
    const fs::path folder = extensionFolders().front();
    const fs::path target = folder / extensionUuid;
    const fs::path staging = folder / (std::string(extensionUuid) + ".new");
    std::error_code failure;
    fs::create_directories(folder, failure);
    fs::remove_all(staging, failure);
    if (!failure)
        fs::create_directory(staging, failure);
    for (const char* name : {"extension.js", "metadata.json"})
        if (!failure)
            fs::copy_file(from / name, staging / name, failure);
    if (!failure)
        fs::remove_all(target, failure);
    if (!failure)
        fs::rename(staging, target, failure);
    if (failure) {
        error = "cannot install the GNOME Shell extension from " + from.string() + " into " +
                target.string() + ": " + failure.message();
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return false;
    }
    installedAt = target;
    return true;
}

} // namespace kestrelbay::gnome
