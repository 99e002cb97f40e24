#pragma once

#include "focus_report.h"
#include "platform/activation_source.h"
#include "platform/desktop/desktop_entry_index.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace kestrelbay::gnome {

// Application activations in a GNOME Shell session, from the FocusChanged
// signal of our Shell extension.
//
// Any program on the session bus can send a signal with our interface name,
// so only the current owner of org.gnome.Shell is believed. The Shell sends
// the signal from its focus-window handler, so two changes inside one of its
// main-loop iterations are two signals, and D-Bus keeps them in order.
// Like every source, it reports an application only when it differs from the
// last one reported; the application in front at start is where it starts from.
//
// Our windows come to the front through the extension too: the Shell lets
// no client raise itself, and the extension activates only windows of the
// process that asks.
class GnomeShellSource final : public QObject, public ActivationSource, public OwnWindowRaiser {
    Q_OBJECT

  public:
    // Expects our extension to be active in the running Shell. Nothing, and a
    // reason in error, when the Shell cannot be reached.
    static std::unique_ptr<GnomeShellSource> start(QDBusConnection bus, std::ostream& warnings, std::string& error);
    ~GnomeShellSource() override;

    OwnWindowRaiser* ownWindowRaiser() override { return this; }
    void bringForward(const OwnWindow& window, Done done) override;

  private Q_SLOTS:
    void onFocusChanged(const QDBusMessage& message);
    void onExtensionStateChanged(const QDBusMessage& message);
    void onShellOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

  private:
    GnomeShellSource(QDBusConnection bus, std::ostream& warnings);
    bool subscribe(std::string& error);
    bool fromShell(const QDBusMessage& message);
    // What the extension says has the focus now.
    std::optional<FocusReport> currentFocus(std::string& error);
    void activate(const FocusReport& report);

    QDBusConnection bus_;
    std::ostream& warnings_;
    DesktopEntryIndex entries_;
    QDBusServiceWatcher shellWatcher_;
    QString shellOwner_; // the unique name that owns org.gnome.Shell; empty while nobody does
};

// Reads the FocusChanged / GetFocus values: five texts and a pid. Nothing,
// and why in error, when the values have another shape.
std::optional<FocusReport> focusReportFrom(const QList<QVariant>& arguments, std::string& error);

} // namespace kestrelbay::gnome
