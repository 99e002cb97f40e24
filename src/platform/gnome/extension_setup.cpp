#include "extension_setup.h"

#include "extension_files.h"
#include "shell_settings.h"

#include "platform/safe_text.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>

namespace kestrelbay::gnome {
namespace {

namespace fs = std::filesystem;

constexpr int callTimeoutMs = 10000;

int majorVersion(const QString& shellVersion) {
    bool ok = false;
    const int major = shellVersion.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    return ok ? major : 0;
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
    return "\n\nGNOME shows no tray icons by itself: once the extension runs, it shows Kestrelbay's item "
           "and menu in the top bar (with the AppIndicator extension, Debian and Ubuntu package "
           "gnome-shell-extension-appindicator, Kestrelbay's tray icon is there instead).";
}

const std::string enableCommand = std::string("gnome-extensions enable ") + extensionUuid;

const std::string whatItIs =
    std::string(
        "Kestrelbay sees which application is active only through a small GNOME Shell extension of its "
        "own (") +
    extensionUuid + "), which reports the focused window to Kestrelbay over D-Bus and does nothing else.";

// How the alerts of an extension that is there but kept off begin.
const std::string onlyThroughIt =
    std::string("Kestrelbay sees which application is active only through its GNOME "
                "Shell extension (") +
    extensionUuid + "), ";

const std::string howToUndo = "\n\nkestrelbay --remove-gnome-extension undoes this whenever you like.";

SetupProposal enableProposal() {
    return SetupProposal{
        "Turn on Kestrelbay's GNOME Shell extension?",
        whatItIs +
            " It is installed but not turned on. Turning it on adds it to GNOME's enabled extensions; "
            "GNOME starts it at once and Kestrelbay begins recording." +
            howToUndo,
        "Turn On",
        "To turn it on later, run\n  " + enableCommand +
            "\nor use the Extensions app, then start Kestrelbay again.",
    };
}

SetupProposal updateProposal() {
    const std::string folder = userExtensionFolder().string();
    return SetupProposal{
        "Update Kestrelbay's GNOME Shell extension?",
        whatItIs + " Its copy in " + folder +
            " comes from an older Kestrelbay, which this one cannot use. Kestrelbay will replace it with its "
            "own. GNOME Shell loads extensions only when you log in, so you will then need to log out and "
            "log "
            "in once; until then Kestrelbay records nothing." +
            howToUndo,
        "Update",
        "To do it later, start Kestrelbay again and choose Update (or run kestrelbay --watch in a terminal "
        "and answer y).",
    };
}

SetupProposal installProposal(bool copyNeeded) {
    const std::string folder = userExtensionFolder().string();
    return SetupProposal{
        copyNeeded ? "Install Kestrelbay's GNOME Shell extension?"
                   : "Turn on Kestrelbay's GNOME Shell extension?",
        whatItIs +
            (copyNeeded ? " Kestrelbay will copy it into " + folder +
                              " and turn it on (add it to GNOME's enabled extensions)."
                        : " Its copy in " + folder +
                              " is there already; Kestrelbay will turn it on (add it to GNOME's enabled "
                              "extensions).") +
            " GNOME Shell loads new extensions only when you log in, so you will then need to log out and "
            "log "
            "in once." +
            howToUndo,
        copyNeeded ? "Install" : "Turn On",
        "To do it later, start Kestrelbay again and choose " +
            std::string(copyNeeded ? "Install" : "Turn On") +
            " (or run kestrelbay --watch in a terminal and answer y).",
    };
}

SetupResult declined(const SetupProposal& proposal) {
    SetupResult result;
    result.declined = true;
    result.title = "Nothing was changed in GNOME.";
    result.details =
        "Without its GNOME Shell extension Kestrelbay cannot see which application is active, so it "
        "records nothing. " +
        proposal.later;
    return result;
}

// GetExtensionInfo hands the metadata's shell-version over as an array of
// texts (as) on GNOME 43, and as an array of variants (av) on GNOME 48.
QStringList shellVersionsOf(const QVariantMap& details) {
    const QVariant versions = details.value("shell-version");
    if (versions.metaType() != QMetaType::fromType<QDBusArgument>())
        return versions.toStringList();
    const QDBusArgument argument = versions.value<QDBusArgument>();
    if (argument.currentSignature() == QLatin1String("as"))
        return qdbus_cast<QStringList>(argument);
    QStringList list;
    if (argument.currentSignature() != QLatin1String("av"))
        return list;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant item;
        argument >> item;
        if (item.variant().metaType() == QMetaType::fromType<QString>())
            list << item.variant().toString();
    }
    argument.endArray();
    return list;
}

// The extension's state as the Shell tells it; nothing when it cannot be asked.
std::optional<int> stateOf(QDBusConnection& bus) {
    const QDBusMessage info =
        callShell(bus, extensionsInterface, "GetExtensionInfo", {QString(extensionUuid)});
    if (info.type() != QDBusMessage::ReplyMessage || info.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap details = qdbus_cast<QVariantMap>(info.arguments().first());
    return details.contains("state") ? std::optional(details.value("state").toInt()) : std::nullopt;
}

// GNOME 45 and later answer EnableExtension once the setting is written and
// start the extension afterwards, when its module has loaded (43 starts it
// before answering): its state says when it runs, or that it failed.
bool runsSoon(QDBusConnection& bus) {
    constexpr int pollMs = 50;
    const QDeadlineTimer deadline(callTimeoutMs);
    for (;;) {
        const std::optional<int> state = stateOf(bus);
        if (state == static_cast<int>(ExtensionState::Enabled))
            return true;
        if (!state || *state == static_cast<int>(ExtensionState::Error) ||
            *state == static_cast<int>(ExtensionState::OutOfDate) || deadline.hasExpired())
            return false;
        QThread::msleep(pollMs);
    }
}

std::string refusalDetails(const QVariantMap& details, int major) {
    const std::string uuid = extensionUuid;
    const std::string why = safeText(details.value("error").toString().toStdString(), maxTextBytes);
    const std::string path = safeText(details.value("path").toString().toStdString(), maxTextBytes);
    return "Kestrelbay sees which application is active only through its GNOME Shell extension (" + uuid +
           (path.empty() ? std::string() : ", in " + path) + "), and GNOME Shell " + std::to_string(major) +
           " reports it as " + describeState(details.value("state").toInt()) +
           (why.empty() ? std::string() : ": \"" + why + "\"") +
           ". Logging out and in again will not change that. Check it with\n  gnome-extensions info " + uuid +
           "\nturn it off and on again (gnome-extensions disable, then enable), or install Kestrelbay again; "
           "if "
           "GNOME keeps saying so, please report its message above.";
}

} // namespace

std::string describeState(int state) {
    switch (static_cast<ExtensionState>(state)) {
    case ExtensionState::Enabled:
        return "enabled (ENABLED)";
    case ExtensionState::Disabled:
        return "turned off (DISABLED)";
    case ExtensionState::Error:
        return "failed (ERROR)";
    case ExtensionState::OutOfDate:
        return "out of date (OUT_OF_DATE)";
    case ExtensionState::Initialized:
        return "loaded but not turned on (INITIALIZED)";
    default:
        return "in state " + std::to_string(state);
    }
}

SetupAction planSetup(const ExtensionFacts& facts) {
    if (facts.state == ExtensionState::Enabled)
        return facts.userCopyOutdated ? SetupAction::UpdateForLogin : SetupAction::Monitor;
    if (facts.listedDisabled)
        return SetupAction::LeaveTurnedOff;
    if (facts.userExtensionsOff)
        return SetupAction::UserExtensionsOff;
    // An older copy, turned on or loaded, would serve no better than none.
    if (!facts.state || facts.userCopyOutdated)
        return SetupAction::InstallForLogin;
    switch (*facts.state) {
    case ExtensionState::Disabled:
    case ExtensionState::Initialized:
        // Off while listed as enabled means something else keeps it off;
        // the Shell says what through its state, not through us.
        return facts.listedEnabled ? SetupAction::ShellFailed : SetupAction::EnableNow;
    case ExtensionState::OutOfDate:
    case ExtensionState::Error:
        // An older copy or a format this Shell cannot load fails; the copy
        // made for it loads at the next login. A copy made for it that fails
        // would fail at every login.
        return facts.shellCopyFits ? SetupAction::ShellFailed : SetupAction::InstallForLogin;
    default:
        return SetupAction::ShellFailed;
    }
}

std::optional<SetupResult> ensureExtensionActive(QDBusConnection& bus, const ExtensionFiles& files,
                                                 const AskUser& ask, std::string& error) {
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
    const int major =
        version.type() == QDBusMessage::ReplyMessage && !version.arguments().isEmpty()
            ? majorVersion(version.arguments().first().value<QDBusVariant>().variant().toString())
            : 0;
    if (major == 0) {
        error = "GNOME Shell did not tell its version: " + version.errorMessage().toStdString();
        return std::nullopt;
    }
    const QDBusMessage info =
        callShell(bus, extensionsInterface, "GetExtensionInfo", {QString(extensionUuid)});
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
    facts.listedEnabled = settings->listedEnabled(extensionUuid);
    facts.listedDisabled = settings->listedDisabled(extensionUuid);
    facts.userExtensionsOff = settings->userExtensionsOff();
    const fs::path& format = major >= 45 ? files.esModules : files.legacy;
    facts.userCopyOutdated = userCopyOlderThan(format);
    facts.matchingCopyInstalled = matchingCopyInstalled(major) && !facts.userCopyOutdated;
    // GNOME 43 leaves the metadata out of its answer for an extension that
    // failed to load, and a format we cannot read tells nothing either; the
    // copy the Shell names is on disk.
    const QString loadedFrom = details.value("path").toString();
    const QStringList listed = shellVersionsOf(details);
    facts.shellCopyFits = !listed.isEmpty()
                              ? listsMajor(listed, major)
                              : !loadedFrom.isEmpty() && copyFitsShell(loadedFrom.toStdString(), major);

    SetupResult result;
    const std::string uuid = extensionUuid;
    switch (planSetup(facts)) {
    case SetupAction::Monitor:
        result.ready = true;
        return result;
    case SetupAction::EnableNow: {
        if (const SetupProposal proposal = enableProposal(); !ask(proposal))
            return declined(proposal);
        const QDBusMessage enabled =
            callShell(bus, extensionsInterface, "EnableExtension", {QString(extensionUuid)});
        if (enabled.type() == QDBusMessage::ReplyMessage && !enabled.arguments().isEmpty() &&
            enabled.arguments().first().toBool() && runsSoon(bus)) {
            result.ready = true;
            return result;
        }
        result.title = "GNOME Shell did not turn on Kestrelbay's extension.";
        result.details = "Kestrelbay needs its GNOME Shell extension (" + uuid +
                         ") to see which application is active. Turn it on with\n  " + enableCommand +
                         "\nor in the Extensions app, then start Kestrelbay again.";
        break;
    }
    case SetupAction::UpdateForLogin:
    case SetupAction::InstallForLogin: {
        fs::path installedAt;
        // A Shell newer than any we list loads only a copy that names it.
        const std::optional<int> newestTested = newestListedMajor(files.esModules);
        const std::optional<int> newer =
            newestTested && major > *newestTested ? std::optional(major) : std::nullopt;
        // Nothing to change while the copy and its listing wait for the login.
        if (!facts.matchingCopyInstalled || !facts.listedEnabled) {
            const SetupProposal proposal =
                facts.userCopyOutdated ? updateProposal() : installProposal(!facts.matchingCopyInstalled);
            if (!ask(proposal))
                return declined(proposal);
        }
        if (!facts.matchingCopyInstalled && !installForUser(format, newer, installedAt, error))
            return std::nullopt;
        settings->addEnabled(uuid);
        result.title = "Kestrelbay needs you to log out and log in once.";
        result.details =
            "On GNOME, Kestrelbay learns which application is active from a small GNOME Shell extension of "
            "its own (" +
            uuid + ")" +
            (installedAt.empty() ? std::string() : ", now installed in " + installedAt.string()) +
            " and turned on. GNOME Shell loads new extensions only when you log in, so log out, log in "
            "again, "
            "and start Kestrelbay: it records application switches from then on. Until then it records "
            "nothing.";
        if (newer && !installedAt.empty())
            result.details += "\n\nThis GNOME (" + std::to_string(major) +
                              ") is newer than the GNOME versions this Kestrelbay was tested with (up to " +
                              std::to_string(*newestTested) +
                              "). Its extension now says it is made for GNOME " + std::to_string(major) +
                              " too; should GNOME have changed what the extension relies on, an update of "
                              "Kestrelbay will be needed.";
        break;
    }
    case SetupAction::LeaveTurnedOff:
        result.title = "Kestrelbay's GNOME Shell extension is turned off.";
        result.details = onlyThroughIt +
                         "which has been turned off, and leaves it that way. To turn it on, run\n  " +
                         enableCommand + "\nor use the Extensions app, then start Kestrelbay again.";
        break;
    case SetupAction::UserExtensionsOff:
        result.title = "GNOME has all user extensions turned off.";
        result.details = onlyThroughIt +
                         "and GNOME's setting disable-user-extensions keeps every user extension off. Turn "
                         "extensions on in the Extensions app (or run: gsettings set org.gnome.shell "
                         "disable-user-extensions false), then start Kestrelbay again.";
        break;
    case SetupAction::ShellFailed:
        result.title = "GNOME Shell cannot run Kestrelbay's extension.";
        result.details = refusalDetails(details, major);
        result.shellRefuses = true;
        break;
    }
    result.details += trayNote(bus);
    return result;
}

} // namespace kestrelbay::gnome
