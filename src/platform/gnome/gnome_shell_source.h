#pragma once

#include "focus_report.h"
#include "platform/activation_source.h"
#include "platform/desktop/desktop_entry_index.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace kestrelbay::gnome {

// Application activations in a GNOME Shell session, from the FocusChanged
// signals our Shell extension sends to its subscribers alone.
//
// Any program on the session bus can send a signal with our interface name,
// so only the current owner of org.gnome.Shell is believed. A Shell that
// restarts, or an extension turned off and on, has forgotten us: we subscribe
// again. The Shell sends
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
    // Expects our extension to be active in the running Shell. Window titles
    // and pids are asked for only with windowDetails (a watch; the tray needs
    // the application alone). Nothing, and a reason in error, when the Shell
    // cannot be reached.
    static std::unique_ptr<GnomeShellSource> start(QDBusConnection bus, std::ostream& warnings,
                                                   bool windowDetails, std::string& error);
    ~GnomeShellSource() override;

    OwnWindowRaiser* ownWindowRaiser() override { return this; }
    void bringForward(const OwnWindow& window, Done done) override;

  private Q_SLOTS:
    void onFocusChanged(const QDBusMessage& message);
    void onExtensionStateChanged(const QDBusMessage& message);
    void onShellOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

  private:
    GnomeShellSource(QDBusConnection bus, std::ostream& warnings, bool windowDetails);
    bool listen(std::string& error);
    bool fromShell(const QDBusMessage& message);
    QDBusMessage subscribeCall() const;
    // Subscribes, and answers what the extension says has the focus now.
    std::optional<FocusReport> subscribe(std::string& error);
    // Subscribes again to a Shell that may not have loaded the extension yet,
    // a few times over until it answers.
    void resubscribeSoon();
    void resubscribe();
    void activate(const FocusReport& report);

    QDBusConnection bus_;
    std::ostream& warnings_;
    DesktopEntryIndex entries_;
    QDBusServiceWatcher shellWatcher_;
    QString shellOwner_; // the unique name that owns org.gnome.Shell; empty while nobody does
    const bool windowDetails_;
    QTimer resubscribeTimer_;
    int resubscribeTries_ = 0;
    bool resubscribing_ = false; // a Subscribe call is on its way
};

// Reads the FocusChanged / Subscribe values: five texts and a pid. Nothing,
// and why in error, when the values have another shape.
std::optional<FocusReport> focusReportFrom(const QList<QVariant>& arguments, std::string& error);

} // namespace kestrelbay::gnome
