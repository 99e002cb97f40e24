#pragma once

#include "app/hand_over.h"
#include "app/instance_lock.h"
#include "app/launch_token.h"
#include "build_info.h"
#include "platform/linux/session_environment.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace kestrelbay {

// The session bus name and object of the running instance.
inline constexpr const char* instanceBusName = applicationId;
inline constexpr const char* instanceObjectPath = "/com/kestrelbay/Kestrelbay";
// The answer of an instance that is still starting up.
inline constexpr const char* instanceStartingError = "com.kestrelbay.Kestrelbay.Error.Starting";

// What the first instance offers a later start: nothing but bringing its
// events window to the front.
class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrelbay.Kestrelbay")

  public:
    // Whether the shown window became the active one; called once at most.
    using Decided = std::function<void(bool active)>;
    // Shows the window, using the token, and tells decided what became of
    // it; false while the application is still starting up and has no
    // window to show.
    using Show = std::function<bool(const LaunchToken&, Decided decided)>;
    Show showEventsWindow;
    // How long an answer waits at most for the desktop to decide.
    int decisionTimeoutMs = 8000;

  public slots:
    // The first form, kept for a later start of an older version.
    Q_SCRIPTABLE void ShowEventsWindow();
    // Shows the window and answers once it is active ("active"), or once
    // the wait is over ("behind").
    Q_SCRIPTABLE QString BringEventsWindowForward(const QVariantMap& platformData);

  private:
    bool callerIsOurUser();
};

// Makes sure one Kestrelbay runs per session. The first start holds the bus
// name (or, without a session bus, the lock) for its whole life; a later one
// asks it to show its events window and is told to exit.
class SingleInstance {
  public:
    // makeApplication is called before the bus is used (QtDBus needs the
    // application object); the lock alone needs none. A later start hands
    // launch, its launcher's token, to the running instance. Messages for the
    // user go to out (the hand-over) and errors.
    static SingleInstance claim(const SessionEnvironment& session, const LaunchToken& launch,
                                const std::function<void()>& makeApplication, std::ostream& out,
                                std::ostream& errors);

    SingleInstance(SingleInstance&&) noexcept;
    SingleInstance& operator=(SingleInstance&&) noexcept;
    ~SingleInstance();

    // Set when this process must not go on: the exit status.
    std::optional<int> exitStatus() const { return exitStatus_; }
    // What runs when a later start asks for the window.
    void onShowRequested(InstanceService::Show show);

  private:
    SingleInstance() = default;
    bool claimOnBus(const LaunchToken& launch, std::ostream& out, std::ostream& errors);
    static QDBusMessage askForTheWindow(QDBusConnection& bus, const QString& method,
                                        const QVariantList& arguments);

    std::optional<int> exitStatus_;
    std::unique_ptr<InstanceService> service_;
    std::optional<InstanceLock> lock_;
};

} // namespace kestrelbay
