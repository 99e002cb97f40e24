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
    std::vector<fs::path> folders{userExtensionFolder()};
    for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir)
        folders.push_back(fs::path(*dir) / "gnome-shell" / "extensions");
    return folders;
}

// Metadata files are small; a larger one is not ours and is not read whole.
constexpr qint64 maxMetadataBytes = 64 * 1024;

std::optional<QJsonObject> readMetadata(const fs::path& metadataFile) {
    QFile file(QString::fromStdString(metadataFile.string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(maxMetadataBytes));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QStringList shellVersionsOf(const QJsonObject& metadata) {
    QStringList versions;
    for (const QJsonValue& version : metadata.value("shell-version").toArray())
        versions.push_back(version.toString());
    return versions;
}

// What the extension offers Kestrelbay; the copies made before the metadata
// said so offer the first version.
std::optional<int> interfaceOf(const fs::path& metadataFile) {
    const std::optional<QJsonObject> metadata = readMetadata(metadataFile);
    if (!metadata || metadata->value("uuid").toString() != QLatin1String(extensionUuid))
        return std::nullopt;
    const QJsonValue version = metadata->value("kestrelbay-interface");
    if (version.isUndefined())
        return 1;
    return version.isDouble() ? std::optional(version.toInt()) : std::nullopt;
}

bool fitsShell(const fs::path& metadataFile, int major) {
    const std::optional<QJsonObject> metadata = readMetadata(metadataFile);
    return metadata && listsMajor(shellVersionsOf(*metadata), major);
}

// The metadata of the copy in `from`, naming alsoForMajor too when given.
std::optional<QByteArray> metadataForCopy(const fs::path& from, std::optional<int> alsoForMajor) {
    std::optional<QJsonObject> metadata = readMetadata(from / "metadata.json");
    if (!metadata)
        return std::nullopt;
    if (alsoForMajor && !listsMajor(shellVersionsOf(*metadata), *alsoForMajor)) {
        QJsonArray versions = metadata->value("shell-version").toArray();
        versions.append(QString::number(*alsoForMajor));
        metadata->insert("shell-version", versions);
    }
    return QJsonDocument(*metadata).toJson();
}

// Why the file could not be written; nothing when it was.
std::optional<std::string> writeFile(const fs::path& path, const QByteArray& contents) {
    QFile file(QString::fromStdString(path.string()));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(contents) == contents.size() &&
        file.flush())
        return std::nullopt;
    return file.errorString().toStdString();
}

// Whether `folder` is a real folder (no link) holding a metadata file (no
// link either) that names our uuid.
bool isOurCopy(const fs::path& folder) {
    std::error_code ignored;
    if (fs::symlink_status(folder, ignored).type() != fs::file_type::directory ||
        fs::symlink_status(folder / "metadata.json", ignored).type() != fs::file_type::regular)
        return false;
    const std::optional<QJsonObject> metadata = readMetadata(folder / "metadata.json");
    return metadata && metadata->value("uuid").toString() == QLatin1String(extensionUuid);
}

} // namespace

fs::path userExtensionFolder() {
    return fs::path(g_get_user_data_dir()) / "gnome-shell" / "extensions";
}

ExtensionFiles ExtensionFiles::besideExecutable() {
    const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
    return ExtensionFiles{bin / KESTRELBAY_ESM_EXTENSION_FROM_BIN,
                          bin / KESTRELBAY_LEGACY_EXTENSION_FROM_BIN};
}

bool listsMajor(const QStringList& shellVersions, int shellMajor) {
    const QString wanted = QString::number(shellMajor);
    for (const QString& version : shellVersions)
        if (version == wanted || version.startsWith(wanted + QLatin1Char('.')))
            return true;
    return false;
}

std::optional<int> newestListedMajor(const fs::path& extensionFolder) {
    const std::optional<QJsonObject> metadata = readMetadata(extensionFolder / "metadata.json");
    if (!metadata)
        return std::nullopt;
    std::optional<int> newest;
    for (const QString& version : shellVersionsOf(*metadata)) {
        bool ok = false;
        const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
        if (ok && (!newest || major > *newest))
            newest = major;
    }
    return newest;
}

bool copyFitsShell(const fs::path& extensionFolder, int shellMajor) {
    return fitsShell(extensionFolder / "metadata.json", shellMajor);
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

bool userCopyOlderThan(const fs::path& ours) {
    const std::optional<int> userCopy = interfaceOf(userExtensionFolder() / extensionUuid / "metadata.json");
    const std::optional<int> ourInterface = interfaceOf(ours / "metadata.json");
    return userCopy && ourInterface && *userCopy < *ourInterface;
}

bool installForUser(const fs::path& from, std::optional<int> alsoForMajor, fs::path& installedAt,
                    std::string& error) {
    const fs::path folder = extensionFolders().front();
    const fs::path target = folder / extensionUuid;
    const fs::path staging = folder / (std::string(extensionUuid) + ".new");
    const std::optional<QByteArray> metadata = metadataForCopy(from, alsoForMajor);
    if (!metadata) {
        error = "cannot read the GNOME Shell extension's metadata in " + from.string();
        return false;
    }
    std::error_code failure;
    fs::create_directories(folder, failure);
    fs::remove_all(staging, failure);
    if (!failure)
        fs::create_directory(staging, failure);
    // Every file of the folder (the code, the top-bar icon) but the metadata, which is written anew.
    if (!failure)
        for (fs::directory_iterator file(from, failure), end; !failure && file != end;
             file.increment(failure))
            if (file->is_regular_file() && file->path().filename() != "metadata.json")
                fs::copy_file(file->path(), staging / file->path().filename(), failure);
    std::optional<std::string> writeFailure;
    if (!failure)
        writeFailure = writeFile(staging / "metadata.json", *metadata);
    if (!failure && !writeFailure) {
        fs::remove_all(target, failure);
        if (!failure)
            fs::rename(staging, target, failure);
    }
    if (failure || writeFailure) {
        error = "cannot install the GNOME Shell extension from " + from.string() + " into " +
                target.string() + ": " + (writeFailure ? *writeFailure : failure.message());
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return false;
    }
    installedAt = target;
    return true;
}

UserCopyRemoval removeUserCopy() {
    UserCopyRemoval outcome;
    const fs::path folder = userExtensionFolder();
    const fs::path copy = folder / extensionUuid;
    const fs::path staging = folder / (std::string(extensionUuid) + ".new");
    std::error_code failure;
    const fs::file_status copyStatus = fs::symlink_status(copy, failure);
    if (copyStatus.type() == fs::file_type::symlink) {
        outcome.left.push_back(copy.string() + " is a link, not a copy Kestrelbay made; left as it is");
    } else if (copyStatus.type() != fs::file_type::not_found && !failure) {
        if (!isOurCopy(copy)) {
            outcome.left.push_back(copy.string() +
                                   " does not hold Kestrelbay's extension (no metadata.json naming " +
                                   extensionUuid + "); left as it is");
        } else if (fs::remove_all(copy, failure); failure) {
            outcome.left.push_back("cannot remove " + copy.string() + ": " + failure.message());
        } else {
            outcome.removed.push_back("the extension's copy in " + copy.string());
        }
    }
    // Only an install of ours makes this name, and only a real folder of that name is its leftover.
    failure.clear();
    if (fs::symlink_status(staging, failure).type() == fs::file_type::directory) {
        if (fs::remove_all(staging, failure); failure)
            outcome.left.push_back("cannot remove " + staging.string() + ": " + failure.message());
        else
            outcome.removed.push_back("an unfinished copy in " + staging.string());
    }
    return outcome;
}

} // namespace kestrelbay::gnome
