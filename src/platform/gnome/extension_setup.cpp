#include "extension_setup.h"

#include "platform/desktop/safe_text.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

namespace kestrelbay::gnome {
namespace {

namespace fs = std::filesystem;

constexpr int callTimeoutMs = 10000;
constexpr char shellSchema[] = "org.gnome.shell";
constexpr char enabledKey[] = "enabled-extensions";
constexpr char disabledKey[] = "disabled-extensions";
constexpr char userExtensionsOffKey[] = "disable-user-extensions";

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaDeleter {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};

// org.gnome.shell through GSettings: the key GNOME Shell itself watches, so
// the change is seen at the next login (and at once by a running Shell that
// has the extension loaded already).
class ShellSettings {
  public:
    static std::unique_ptr<ShellSettings> open(std::string& error) {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        std::unique_ptr<GSettingsSchema, SchemaDeleter> schema(
            source ? g_settings_schema_source_lookup(source, shellSchema, TRUE) : nullptr);
        if (!schema || !g_settings_schema_has_key(schema.get(), enabledKey)) {
            error = "the GSettings schema org.gnome.shell (with enabled-extensions) is not installed";
            return nullptr;
        }
        auto settings = std::unique_ptr<ShellSettings>(new ShellSettings);
        settings->hasDisabledList_ = g_settings_schema_has_key(schema.get(), disabledKey);
        settings->hasUserExtensionsOff_ = g_settings_schema_has_key(schema.get(), userExtensionsOffKey);
        settings->settings_.reset(g_settings_new_full(schema.get(), nullptr, nullptr));
        return settings;
    }

    bool lists(const char* key, const std::string& uuid) const {
        if (std::string_view(key) == disabledKey && !hasDisabledList_)
            return false;
        const std::vector<std::string> values = strings(key);
        return std::find(values.begin(), values.end(), uuid) != values.end();
    }

    bool userExtensionsOff() const {
        return hasUserExtensionsOff_ && g_settings_get_boolean(settings(), userExtensionsOffKey);
    }

    void addEnabled(const std::string& uuid) {
        if (lists(enabledKey, uuid))
            return;
        std::vector<std::string> values = strings(enabledKey);
        values.push_back(uuid);
        std::vector<const char*> pointers;
        for (const std::string& value : values)
            pointers.push_back(value.c_str());
        pointers.push_back(nullptr);
        g_settings_set_strv(settings(), enabledKey, pointers.data());
        // Kestrelbay exits right after; the write must not wait for a main loop.
        g_settings_sync();
    }

  private:
    ShellSettings() = default;
    GSettings* settings() const { return static_cast<GSettings*>(settings_.get()); }

    std::vector<std::string> strings(const char* key) const {
        gchar** values = g_settings_get_strv(settings(), key);
        std::vector<std::string> result;
        for (gchar** value = values; value && *value; ++value)
            result.emplace_back(*value);
        g_strfreev(values);
        return result;
    }

    std::unique_ptr<void, GObjectDeleter> settings_;
    bool hasDisabledList_ = false;
    bool hasUserExtensionsOff_ = false;
};

int majorVersion(const QString& shellVersion) {
    bool ok = false;
    const int major = shellVersion.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    return ok ? major : 0;
}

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

// The copy the Shell would load at the next login, if it fits this Shell.
bool matchingCopyInstalled(int major) {
    for (const fs::path& folder : extensionFolders()) {
        const fs::path metadata = folder / extensionUuid / "metadata.json";
        std::error_code ignored;
        if (fs::exists(metadata, ignored))
            return fitsShell(metadata, major);
    }
    return false;
}

// Copies the format that fits into the user's extension folder, replacing an
// older copy of ours; the copy appears whole or not at all.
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
        error = "cannot install the GNOME Shell extension from " + from.string() + " into " + target.string() +
                ": " + failure.message();
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return false;
    }
    installedAt = target;
    return true;
}

QDBusMessage callShell(QDBusConnection& bus, const char* interface, const char* method,
                       const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(shellService, shellPath, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, callTimeoutMs);
}

std::string trayNote(QDBusConnection& bus) {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (bus.interface()->isServiceRegistered(watcher)) {
        QDBusMessage get = QDBusMessage::createMethodCall(watcher, "/StatusNotifierWatcher",
                                                          "org.freedesktop.DBus.Properties", "Get");
        get.setArguments({watcher, QStringLiteral("IsStatusNotifierHostRegistered")});
        const QDBusMessage reply = bus.call(get, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().first().value<QDBusVariant>().variant().toBool())
            return {};
    }
    return "\n\nGNOME shows no tray icons by itself. To see Kestrelbay's icon, install and turn on the "
           "AppIndicator extension (Debian and Ubuntu package: gnome-shell-extension-appindicator); until "
           "then Kestrelbay opens its events window instead.";
}

const std::string enableCommand = std::string("gnome-extensions enable ") + extensionUuid;

} // namespace

SetupAction planSetup(const ExtensionFacts& facts) {
    if (facts.state == ExtensionState::Enabled)
        return SetupAction::Monitor;
    if (facts.listedDisabled)
        return SetupAction::LeaveTurnedOff;
    if (facts.userExtensionsOff)
        return SetupAction::UserExtensionsOff;
    if (!facts.state)
        return SetupAction::InstallForLogin;
    switch (*facts.state) {
    case ExtensionState::Disabled:
    case ExtensionState::Initialized:
        // Off while listed as enabled means something else keeps it off;
        // the Shell says what through its state, not through us.
        return facts.listedEnabled ? SetupAction::ShellFailed : SetupAction::EnableNow;
    case ExtensionState::OutOfDate:
        return SetupAction::InstallForLogin;
    case ExtensionState::Error:
        // A copy in a format this Shell cannot load fails; the right one loads at login.
        return facts.matchingCopyInstalled ? SetupAction::ShellFailed : SetupAction::InstallForLogin;
    default:
        return SetupAction::ShellFailed;
    }
}

ExtensionFiles ExtensionFiles::besideExecutable() {
    const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
    return ExtensionFiles{bin / KESTRELBAY_ESM_EXTENSION_FROM_BIN, bin / KESTRELBAY_LEGACY_EXTENSION_FROM_BIN};
}

std::optional<SetupResult> ensureExtensionActive(QDBusConnection& bus, const ExtensionFiles& files,
                                                 std::string& error) {
    if (!bus.isConnected()) {
        error = "no D-Bus session bus: " + bus.lastError().message().toStdString();
        return std::nullopt;
    }
    if (!bus.interface()->isServiceRegistered(shellService)) {
        error = "GNOME Shell is not on the session bus (no owner of org.gnome.Shell)";
        return std::nullopt;
    }
    const QDBusMessage version = callShell(bus, "org.freedesktop.DBus.Properties", "Get",
                                           {QString(shellInterface), QStringLiteral("ShellVersion")});
    const int major = version.type() == QDBusMessage::ReplyMessage && !version.arguments().isEmpty()
                          ? majorVersion(version.arguments().first().value<QDBusVariant>().variant().toString())
                          : 0;
    if (major == 0) {
        error = "GNOME Shell did not tell its version: " + version.errorMessage().toStdString();
        return std::nullopt;
    }
    const QDBusMessage info = callShell(bus, extensionsInterface, "GetExtensionInfo", {QString(extensionUuid)});
    if (info.type() != QDBusMessage::ReplyMessage || info.arguments().isEmpty()) {
        error = "GNOME Shell did not answer about its extensions: " + info.errorMessage().toStdString();
        return std::nullopt;
    }
    const QVariantMap details = qdbus_cast<QVariantMap>(info.arguments().first());
    std::unique_ptr<ShellSettings> settings = ShellSettings::open(error);
    if (!settings)
        return std::nullopt;

    ExtensionFacts facts;
    // An unknown uuid gets an empty map.
    if (details.contains("state"))
        facts.state = static_cast<ExtensionState>(details.value("state").toInt());
    facts.listedEnabled = settings->lists(enabledKey, extensionUuid);
    facts.listedDisabled = settings->lists(disabledKey, extensionUuid);
    facts.userExtensionsOff = settings->userExtensionsOff();
    facts.matchingCopyInstalled = matchingCopyInstalled(major);

    SetupResult result;
    const std::string uuid = extensionUuid;
    switch (planSetup(facts)) {
    case SetupAction::Monitor:
        result.ready = true;
        return result;
    case SetupAction::EnableNow: {
        const QDBusMessage enabled = callShell(bus, extensionsInterface, "EnableExtension", {QString(extensionUuid)});
        if (enabled.type() == QDBusMessage::ReplyMessage && !enabled.arguments().isEmpty() &&
            enabled.arguments().first().toBool()) {
            result.ready = true;
            return result;
        }
        result.title = "GNOME Shell did not turn on Kestrelbay's extension.";
        result.details = "Kestrelbay needs its GNOME Shell extension (" + uuid +
                         ") to see which application is active. Turn it on with\n  " + enableCommand +
                         "\nor in the Extensions app, then start Kestrelbay again.";
        break;
    }
    case SetupAction::InstallForLogin: {
        fs::path installedAt;
        const fs::path& format = major >= 45 ? files.esModules : files.legacy;
        if (!facts.matchingCopyInstalled && !installForUser(format, installedAt, error))
            return std::nullopt;
        settings->addEnabled(uuid);
        result.title = "Kestrelbay needs you to log out and log in once.";
        result.details =
            "On GNOME, Kestrelbay learns which application is active from a small GNOME Shell extension of "
            "its own (" +
            uuid + ")" + (installedAt.empty() ? std::string() : ", now installed in " + installedAt.string()) +
            " and turned on. GNOME Shell loads new extensions only when you log in, so log out, log in again, "
            "and start Kestrelbay: it records application switches from then on. Until then it records nothing.";
        break;
    }
    case SetupAction::LeaveTurnedOff:
        result.title = "Kestrelbay's GNOME Shell extension is turned off.";
        result.details = "Kestrelbay sees which application is active only through its GNOME Shell extension (" +
                         uuid + "), which has been turned off, and leaves it that way. To turn it on, run\n  " +
                         enableCommand + "\nor use the Extensions app, then start Kestrelbay again.";
        break;
    case SetupAction::UserExtensionsOff:
        result.title = "GNOME has all user extensions turned off.";
        result.details = "Kestrelbay sees which application is active only through its GNOME Shell extension (" +
                         uuid +
                         "), and GNOME's setting disable-user-extensions keeps every user extension off. Turn "
                         "extensions on in the Extensions app (or run: gsettings set org.gnome.shell "
                         "disable-user-extensions false), then start Kestrelbay again.";
        break;
    case SetupAction::ShellFailed: {
        const std::string why = safeText(details.value("error").toString().toStdString(), maxTextBytes);
        result.title = "GNOME Shell cannot run Kestrelbay's extension.";
        result.details = "Kestrelbay sees which application is active only through its GNOME Shell extension (" +
                         uuid + "), which GNOME Shell " + std::to_string(major) + " keeps off (state " +
                         std::to_string(details.value("state").toInt()) + (why.empty() ? "" : ": " + why) +
                         "). Check it with: gnome-extensions info " + uuid;
        break;
    }
    }
    result.details += trayNote(bus);
    return result;
}

} // namespace kestrelbay::gnome
