#include "gnome_status_panel.h"

#include "shell_extension.h"

#include <QDBusConnectionInterface>

namespace kestrelbay::gnome {
namespace {

constexpr int callTimeoutMs = 10000;

QDBusMessage hostCall(const char* method) {
    return QDBusMessage::createMethodCall(shellService, statusItemHostPath, statusItemHostInterface, method);
}

} // namespace

GnomeStatusPanel::GnomeStatusPanel(QDBusConnection bus, std::ostream& warnings)
    : bus_(std::move(bus)), warnings_(warnings),
      shellWatcher_(shellService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&shellWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &GnomeStatusPanel::onShellOwnerChanged);
    shellOwner_ = bus_.interface()->serviceOwner(shellService).value();
    // Naming the Shell's well-known name makes the bus deliver only what its
    // owner sends; the slot checks again.
    bus_.connect(shellService, shellPath, extensionsInterface, "ExtensionStateChanged", this,
                 SLOT(onExtensionStateChanged(QDBusMessage)));
}

GnomeStatusPanel::~GnomeStatusPanel() {
    bus_.disconnect(shellService, shellPath, extensionsInterface, "ExtensionStateChanged", this,
                    SLOT(onExtensionStateChanged(QDBusMessage)));
}

void GnomeStatusPanel::showModel(const MenuModel& model, const std::vector<std::size_t>&) {
    model_ = model;
    if (export_)
        export_->setModel(model_);
}

bool GnomeStatusPanel::show(MenuEvents& events) {
    if (!export_) {
        QString error;
        export_ = MenuExport::start(
            bus_, [this](const QString& sender) { return fromShell(sender); }, error);
        if (!export_) {
            warnings_ << "Kestrelbay: " << error.toStdString() << '\n' << std::flush;
            return false;
        }
        export_->setModel(model_);
    }
    export_->setEvents(&events);
    // The Shell that will read the menu hears of its changes from the start:
    // it reads the menu as soon as it has answered.
    shellOwner_ = bus_.interface()->serviceOwner(shellService).value();
    export_->setListener(shellOwner_);
    const QDBusMessage reply = bus_.call(hostCall("ShowItem"), QDBus::Block, callTimeoutMs);
    shown_ = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
             reply.arguments().first().metaType() == QMetaType::fromType<bool>() &&
             reply.arguments().first().toBool();
    if (!shown_) {
        // An extension from before the item (no such object), one turned
        // off, a Shell that did not answer in time: the window serves. One
        // that answers late must not leave an item beside the window, nor
        // run a command through one.
        export_->setListener({});
        export_->setEvents(nullptr);
        bus_.call(hostCall("HideItem"), QDBus::NoBlock);
    }
    available_ = shown_;
    return shown_;
}

void GnomeStatusPanel::hide() {
    // Whoever showed the item may be gone once it is hidden.
    if (export_)
        export_->setEvents(nullptr);
    if (!shown_)
        return;
    shown_ = false;
    if (export_)
        export_->setListener({});
    bus_.call(hostCall("HideItem"), QDBus::NoBlock);
}

bool GnomeStatusPanel::fromShell(const QString& sender) {
    if (!shellOwner_.isEmpty() && sender == shellOwner_)
        return true;
    // The owner may have changed before we were told: ask the bus, which knows.
    const QString owner = bus_.interface()->serviceOwner(shellService).value();
    if (owner.isEmpty() || sender != owner)
        return false;
    shellOwner_ = owner;
    return true;
}

bool GnomeStatusPanel::extensionEnabled() {
    // The Shell passes through intermediate states while it loads an
    // extension, all inside one call: its answer now is the settled state.
    const QDBusMessage info = bus_.call(
        QDBusMessage::createMethodCall(shellService, shellPath, extensionsInterface, "GetExtensionInfo")
            << QString(extensionUuid),
        QDBus::Block, callTimeoutMs);
    if (info.type() != QDBusMessage::ReplyMessage || info.arguments().isEmpty())
        return false;
    const QVariantMap details = qdbus_cast<QVariantMap>(info.arguments().first());
    return details.value("state").toInt() == static_cast<int>(ExtensionState::Enabled);
}

void GnomeStatusPanel::setAvailable(bool available) {
    if (!available) {
        // The item went: clicks on it are over until it is shown again.
        shown_ = false;
        if (export_) {
            export_->setListener({});
            export_->setEvents(nullptr);
        }
    }
    if (available == available_)
        return;
    available_ = available;
    if (availabilityChanged)
        availabilityChanged(available);
}

void GnomeStatusPanel::onExtensionStateChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (!fromShell(message.service()) || arguments.size() != 2 || arguments.at(0).toString() != extensionUuid)
        return;
    // Any state but enabled on the way means the item went with the
    // extension's disable(), even when the state it settles in is enabled.
    const QVariantMap details = qdbus_cast<QVariantMap>(arguments.at(1));
    if (details.value("state").toInt() != static_cast<int>(ExtensionState::Enabled))
        setAvailable(false);
    setAvailable(extensionEnabled());
}

void GnomeStatusPanel::onShellOwnerChanged(const QString&, const QString&, const QString& newOwner) {
    shellOwner_ = newOwner;
    // A Shell that went took our item along; a new one shows it once its
    // extension runs, which it may have reached before it took the name.
    setAvailable(!newOwner.isEmpty() && extensionEnabled());
}

} // namespace kestrelbay::gnome
