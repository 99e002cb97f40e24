#include "xdg_autostart_login_item.h"

#include "platform/xdg/desktop_entry_file.h"
#include "platform/xdg/desktop_exec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrelbay {
namespace {

const QString markerKey = QStringLiteral("X-Kestrelbay-Login-Item");
// An autostart entry is a few hundred bytes; anything far larger is not ours.
constexpr qint64 maxEntrySize = 64 * 1024;

QString systemDescription(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What the user is told, in the interface's UTF-8.
std::string failure(const QString& path, const QString& description) {
    return (path + QStringLiteral(": ") + description).toStdString();
}

// Nothing when the path names a program that can be started, otherwise the
// system's reason why not.
std::optional<QString> programProblem(const QString& path) {
    if (!QDir::isAbsolutePath(path))
        return systemDescription(ENOENT);
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return systemDescription(errno);
    if (S_ISDIR(info.st_mode))
        return systemDescription(EISDIR);
    if (!S_ISREG(info.st_mode) || ::access(native.constData(), X_OK) != 0)
        return systemDescription(EACCES);
    return std::nullopt;
}

// The first argument of an Exec line, looked up on PATH when it is a bare name.
std::optional<QString> programOf(const DesktopEntryFile& entry) {
    const std::optional<QStringList> arguments =
        splitExecLine(entry.value(QStringLiteral("Exec")).value_or(QString()));
    if (!arguments || arguments->isEmpty() || arguments->first().isEmpty())
        return std::nullopt;
    const QString& program = arguments->first();
    if (QDir::isAbsolutePath(program) || program.contains(u'/'))
        return program;
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}

std::optional<DesktopEntryFile> readEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DesktopEntryFile::parse(file.read(maxEntrySize));
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString appId)
    : executablePath_(std::move(executablePath)), appId_(std::move(appId)) {}

QString XdgAutostartLoginItem::autostartFolder() const {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart");
}

QString XdgAutostartLoginItem::entryPath() const {
    return autostartFolder() + u'/' + appId_ + QStringLiteral(".desktop");
}

LoginItemStatus XdgAutostartLoginItem::status() const {
    const std::optional<DesktopEntryFile> entry = readEntry(entryPath());
    const std::optional<QString> program = entry ? programOf(*entry) : std::nullopt;
    const bool ours = entry && (entry->boolean(markerKey) == true || program == executablePath_);
    if (!ours)
        return programProblem(executablePath_) ? LoginItemStatus::NotFound : LoginItemStatus::NotRegistered;
    if (entry->boolean(QStringLiteral("Hidden")) == true)
        return LoginItemStatus::NotRegistered;
    if (entry->boolean(QStringLiteral("X-GNOME-Autostart-enabled")) == false)
        return LoginItemStatus::RequiresApproval;
    if (!program || programProblem(*program))
        return LoginItemStatus::NotFound;
    return LoginItemStatus::Enabled;
}

std::optional<std::string> XdgAutostartLoginItem::registerItem() {
    if (const std::optional<QString> problem = programProblem(executablePath_))
        return failure(executablePath_, *problem);

    const QString folder = autostartFolder();
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        return failure(folder, systemDescription(error.value()));

    DesktopEntryFile entry;
    entry.set(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.set(QStringLiteral("Name"), QStringLiteral("Kestrelbay"));
    entry.set(QStringLiteral("Comment"), QStringLiteral("Record every change of the active application"));
    entry.set(QStringLiteral("Exec"), execLine({executablePath_}));
    entry.set(QStringLiteral("Icon"), appId_);
    entry.set(QStringLiteral("Terminal"), QStringLiteral("false"));
    entry.set(QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true"));
    entry.set(markerKey, QStringLiteral("true"));
    const QByteArray bytes = entry.toUtf8();

    // Qt words this case its own way; the system's words match the others.
    if (QFileInfo(entryPath()).isDir())
        return failure(entryPath(), systemDescription(EISDIR));
    // QSaveFile leaves an existing entry whole when any step fails.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.fileName(), file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString description = file.errorString();
        file.cancelWriting();
        return failure(file.fileName(), description);
    }
    if (!file.commit())
        return failure(file.fileName(), file.errorString());
    return std::nullopt;
}

std::optional<std::string> XdgAutostartLoginItem::unregisterItem() {
    const QString path = entryPath();
    std::error_code error;
    // A missing entry is already what was asked for.
    std::filesystem::remove(QFile::encodeName(path).toStdString(), error);
    if (error)
        return failure(path, systemDescription(error.value()));
    return std::nullopt;
}

} // namespace kestrelbay
