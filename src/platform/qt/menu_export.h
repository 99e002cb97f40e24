#pragma once

#include "menu_entries.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace kestrelbay {

using ExportedEntryList = QList<ExportedEntry>;

// Offers one menu on the session bus to a panel of the desktop's own that
// draws it: its entries (GetMenu), a click on one (ActivateEntry, which
// runs that entry's command), and MenuChanged, sent to that panel alone,
// once for every burst of changes to the menu.
//
// Only callers that trustedCaller accepts (by unique bus name) are answered;
// a click names an entry by its id and runs nothing but that entry's
// command, and only while it is enabled.
class MenuExport : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrelbay.Kestrelbay.StatusItem")
    Q_CLASSINFO("D-Bus Introspection", "  <interface name=\"com.kestrelbay.Kestrelbay.StatusItem\">\n"
                                       "    <method name=\"GetMenu\">\n"
                                       "      <arg type=\"a(ubsbbb)\" name=\"entries\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"ActivateEntry\">\n"
                                       "      <arg type=\"u\" name=\"id\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <signal name=\"MenuChanged\"/>\n"
                                       "  </interface>\n")

  public:
    static constexpr char objectPath[] = "/com/kestrelbay/Kestrelbay/StatusItem";
    static constexpr char interfaceName[] = "com.kestrelbay.Kestrelbay.StatusItem";
    static constexpr char accessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";
    static constexpr char noSuchEntry[] = "com.kestrelbay.Kestrelbay.Error.NoSuchEntry";

    using CallerCheck = std::function<bool(const QString& uniqueName)>;

    // Exported at objectPath on bus; nothing, and why in error, when the
    // path is taken.
    static std::unique_ptr<MenuExport> start(QDBusConnection bus, CallerCheck trustedCaller, QString& error);
    ~MenuExport() override;

    // The menu as it is now; a change is told to the listener.
    void setModel(const MenuModel& model);
    // Where the clicks go; none: clicks are refused.
    void setEvents(MenuEvents* events) { events_ = events; }
    // Who hears MenuChanged from now on (a unique bus name); empty: nobody.
    void setListener(const QString& uniqueName);

  public Q_SLOTS:
    ExportedEntryList GetMenu();
    void ActivateEntry(uint id);

  private:
    MenuExport(QDBusConnection bus, CallerCheck trustedCaller);
    bool callerTrusted();
    void sendChanged();

    MenuModel model_;
    MenuEvents* events_ = nullptr;
    QDBusConnection bus_;
    CallerCheck trustedCaller_;
    QString listener_;
    bool registered_ = false; // the path is ours to give back
    QTimer changed_;          // one signal for all the changes of one pass of the event loop
};

QDBusArgument& operator<<(QDBusArgument& argument, const ExportedEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, ExportedEntry& entry);

} // namespace kestrelbay

Q_DECLARE_METATYPE(kestrelbay::ExportedEntry)
