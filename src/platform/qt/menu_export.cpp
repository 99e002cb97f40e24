#include "menu_export.h"

#include <QAction>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QEvent>
#include <QMetaObject>

namespace kestrelbay {

QDBusArgument& operator<<(QDBusArgument& argument, const MenuEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.separator << entry.label << entry.enabled << entry.checkable
             << entry.checked;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.separator >> entry.label >> entry.enabled >> entry.checkable >>
        entry.checked;
    argument.endStructure();
    return argument;
}

std::unique_ptr<MenuExport> MenuExport::start(QMenu& menu, QDBusConnection bus, CallerCheck trustedCaller,
                                              QString& error) {
    std::unique_ptr<MenuExport> exported(new MenuExport(menu, bus, std::move(trustedCaller)));
    if (!bus.registerObject(QString::fromLatin1(objectPath), exported.get(),
                            QDBusConnection::ExportAllSlots)) {
        error = QStringLiteral("cannot offer the menu on the session bus at %1: %2")
                    .arg(QString::fromLatin1(objectPath), bus.lastError().message());
        return nullptr;
    }
    exported->registered_ = true;
    return exported;
}

MenuExport::MenuExport(QMenu& menu, QDBusConnection bus, CallerCheck trustedCaller)
    : menu_(&menu), watched_(&menu), entries_(menu), bus_(std::move(bus)),
      trustedCaller_(std::move(trustedCaller)) {
    qDBusRegisterMetaType<MenuEntry>();
    qDBusRegisterMetaType<MenuEntryList>();
    changed_.setSingleShot(true);
    changed_.setInterval(0);
    connect(&changed_, &QTimer::timeout, this, &MenuExport::sendChanged);
    // The menu hears of every action added, changed or removed, whoever made the change.
    menu.installEventFilter(this);
}

MenuExport::~MenuExport() {
    if (registered_)
        bus_.unregisterObject(QString::fromLatin1(objectPath));
    if (menu_)
        menu_->removeEventFilter(this);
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

MenuEntryList MenuExport::GetMenu() {
    if (!callerTrusted())
        return {};
    return entries_.entries();
}

void MenuExport::ActivateEntry(uint id) {
    if (!callerTrusted())
        return;
    QString error;
    QAction* action = entries_.actionFor(id, error);
    if (!action) {
        sendErrorReply(QString::fromLatin1(noSuchEntry), error);
        return;
    }
    // After the answer has gone: a command may open a dialog with an event
    // loop of its own (or end the process), and the panel must not wait on it.
    QMetaObject::invokeMethod(
        action,
        [action] {
            if (action->isEnabled())
                action->trigger();
        },
        Qt::QueuedConnection);
}

bool MenuExport::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == watched_ && !listener_.isEmpty() &&
        (type == QEvent::ActionAdded || type == QEvent::ActionChanged || type == QEvent::ActionRemoved))
        changed_.start();
    return QObject::eventFilter(watched, event);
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
