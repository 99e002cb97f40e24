#include "menu_export.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMetaObject>

namespace kestrelbay {

QDBusArgument& operator<<(QDBusArgument& argument, const ExportedEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.separator << entry.label << entry.enabled << entry.checkable
             << entry.checked;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.separator >> entry.label >> entry.enabled >> entry.checkable >>
        entry.checked;
    argument.endStructure();
    return argument;
}

std::unique_ptr<MenuExport> MenuExport::start(QDBusConnection bus, CallerCheck trustedCaller,
                                              QString& error) {
    std::unique_ptr<MenuExport> exported(new MenuExport(bus, std::move(trustedCaller)));
    if (!bus.registerObject(QString::fromLatin1(objectPath), exported.get(),
                            QDBusConnection::ExportAllSlots)) {
        error = QStringLiteral("cannot offer the menu on the session bus at %1: %2")
                    .arg(QString::fromLatin1(objectPath), bus.lastError().message());
        return nullptr;
    }
    exported->registered_ = true;
    return exported;
}

MenuExport::MenuExport(QDBusConnection bus, CallerCheck trustedCaller)
    : bus_(std::move(bus)), trustedCaller_(std::move(trustedCaller)) {
    qDBusRegisterMetaType<ExportedEntry>();
    qDBusRegisterMetaType<ExportedEntryList>();
    changed_.setSingleShot(true);
    changed_.setInterval(0);
    connect(&changed_, &QTimer::timeout, this, &MenuExport::sendChanged);
}

MenuExport::~MenuExport() {
    if (registered_)
        bus_.unregisterObject(QString::fromLatin1(objectPath));
}

void MenuExport::setModel(const MenuModel& model) {
    if (model == model_)
        return;
    model_ = model;
    if (!listener_.isEmpty())
        changed_.start();
}

void MenuExport::setListener(const QString& uniqueName) {
    listener_ = uniqueName;
    if (listener_.isEmpty())
        changed_.stop();
}

bool MenuExport::callerTrusted() {
    if (trustedCaller_(message().service()))
        return true;
    sendErrorReply(QString::fromLatin1(accessDenied),
                   QStringLiteral("Only the desktop's panel may use this menu."));
    return false;
}

ExportedEntryList MenuExport::GetMenu() {
    if (!callerTrusted())
        return {};
    return exportedEntries(model_);
}

void MenuExport::ActivateEntry(uint id) {
    if (!callerTrusted())
        return;
    QString error;
    if (!clickableEntry(model_, id, error) || !events_) {
        sendErrorReply(QString::fromLatin1(noSuchEntry),
                       error.isEmpty() ? QStringLiteral("the menu is not shown") : error);
        return;
    }
    // After the answer has gone: a command may open a dialog with an event
    // loop of its own (or end the process), and the panel must not wait on it.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // Still so when it runs: the menu may have changed in between.
            QString stale;
            const MenuEntry* entry = clickableEntry(model_, id, stale);
            if (entry && events_)
                events_->chosen(entry->command);
        },
        Qt::QueuedConnection);
}

void MenuExport::sendChanged() {
    if (listener_.isEmpty())
        return;
    // Only the panel learns that something changed; what, it asks for.
    bus_.send(QDBusMessage::createTargetedSignal(listener_, QString::fromLatin1(objectPath),
                                                 QString::fromLatin1(interfaceName),
                                                 QStringLiteral("MenuChanged")));
}

} // namespace kestrelbay
