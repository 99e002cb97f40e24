#pragma once

#include "kwin_script.h"
#include "kwin_scripting.h"
#include "kwin_window.h"
#include "platform/activation_source.h"
#include "platform/desktop/desktop_entry_index.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

class QDBusMessage;
class QDBusServiceWatcher;
class QEventLoop;
class QObject;
class QTimer;

namespace kestrelbay {

// Application activations in a KDE Plasma session on Wayland, where KWin
// tells ordinary clients nothing about other windows: a KWin script of ours
// calls back on the session bus at every activation.
//
// The script is generated for our unique bus name and loaded through
// org.kde.kwin.Scripting; it is unloaded again when the source goes away,
// and loaded anew whenever org.kde.KWin gets a new owner. Only calls from
// the current owner of org.kde.KWin count: any client on the bus could
// call our object.
//
// Single-threaded: observers are called from the Qt event loop, in the order
// KWin sent its calls.
//
// KWin scripts cannot be called over D-Bus, so our windows are brought to the
// front by a one-shot script each time, loaded under a name of its own (KWin
// 6.7 refuses to load a name again while an unloaded script of that name
// lingers) and unloaded once it reports back, or after a few seconds.
class KWinActivationSource final : public ActivationSource, public OwnWindowRaiser {
  public:
    struct Options {
        // How long org.kde.KWin may stay without an owner (or a new owner may
        // refuse our script) before the source says it paused.
        std::chrono::milliseconds goneTimeout = std::chrono::seconds(10);
        // How long a loaded script may take to report that it runs.
        std::chrono::milliseconds readyTimeout = std::chrono::seconds(20);
        // The tray instance, one per session, loads its script under a fixed
        // plugin name, so that a copy an earlier run left under it is ours to
        // replace. A second instance beside it (a watch) takes a name of its
        // own, made of its unique bus name, which no other instance has.
        bool besideTray = false;
    };

    // The plugin name the script is loaded under in KWin.
    static QString pluginName(const Options& options, const QString& uniqueBusName);

    static constexpr const char* objectPath = "/com/kestrelbay/Kestrelbay/Activations";
    static constexpr const char* interfaceName = "com.kestrelbay.Kestrelbay.Activations";

    // Loads and starts the script in the KWin that owns org.kde.KWin on bus,
    // writing it to runtimeDirectory. Nothing, and the reason in error, when
    // KWin is not there or will not run it.
    static std::unique_ptr<KWinActivationSource> start(const QDBusConnection& bus,
                                                       const std::string& runtimeDirectory,
                                                       std::ostream& warnings, std::string& error,
                                                       Options options);
    static std::unique_ptr<KWinActivationSource> start(const QDBusConnection& bus,
                                                       const std::string& runtimeDirectory,
                                                       std::ostream& warnings, std::string& error) {
        return start(bus, runtimeDirectory, warnings, error, Options{});
    }
    ~KWinActivationSource() override;

    OwnWindowRaiser* ownWindowRaiser() override { return this; }
    void bringForward(const OwnWindow& window, Done done) override;
    // How long a one-shot script may wait for a window just shown.
    static constexpr std::chrono::seconds raiseTimeout{5};

  private:
    class Receiver;

    KWinActivationSource(QDBusConnection bus, PrivateFile script, std::ostream& warnings, Options options);

    bool load(std::string& error);
    bool waitUntilReady();
    void unload();
    void onOwnerChanged(const QString& owner);
    void retryLoad();
    // Whether the call is ours to handle; replies to it.
    bool handle(const QDBusMessage& message);
    void report(const KWinWindow& window, bool alreadyActive);
    // Unloads a one-shot script and tells whoever waits whether KWin made the window active.
    void endRaise(const QString& pluginName, bool active);

    QDBusConnection bus_;
    KWinScripting scripting_;
    PrivateFile script_;
    std::ostream& warnings_;
    Options options_;
    QString pluginName_;
    DesktopEntryIndex entries_;
    std::unique_ptr<Receiver> receiver_;
    std::unique_ptr<QObject> context_; // owns the watcher and timers
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer* goneTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;

    QString kwinOwner_;
    bool loaded_ = false;
    bool scriptReady_ = false; // the loaded script has run
    QEventLoop* readyWait_ = nullptr;
    // The window active when the first script started is where we begin,
    // not an activation; after KWin restarts, it is one.
    bool activeIsBaseline_ = true;
    std::string lastLoadError_;
    bool malformedReported_ = false;
    std::string runtimeDirectory_;
    int raises_ = 0;
    // The one-shot scripts loaded now, by plugin name, with their files and
    // who waits for their answer.
    struct Raise {
        PrivateFile file;
        Done done;
    };
    std::map<QString, Raise> raiseScripts_;
};

} // namespace kestrelbay
