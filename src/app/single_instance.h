#pragma once

#include "app/instance_lock.h"
#include "build_info.h"
#include "platform/session_environment.h"

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace kestrelbay {

// The session bus name and object of the running instance.
inline constexpr const char* instanceBusName = applicationId;
inline constexpr const char* instanceObjectPath = "/com/kestrelbay/Kestrelbay";

// What the first instance offers a later start: nothing but bringing its
// events window to the front.
class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrelbay.Kestrelbay")

  public:
    std::function<void()> showEventsWindow;

  public slots:
    Q_SCRIPTABLE void ShowEventsWindow();
};

// Makes sure one Kestrelbay runs per session. The first start holds the bus
// name (or, without a session bus, the lock) for its whole life; a later one
// asks it to show its events window and is told to exit.
class SingleInstance {
  public:
    // makeApplication is called before the bus is used (QtDBus needs the
    // application object); the lock alone needs none. Messages for the user
    // go to out (the hand-over) and errors.
    static SingleInstance claim(const SessionEnvironment& session, const std::function<void()>& makeApplication,
                                std::ostream& out, std::ostream& errors);

    SingleInstance(SingleInstance&&) noexcept;
    SingleInstance& operator=(SingleInstance&&) noexcept;
    ~SingleInstance();

    // Set when this process must not go on: the exit status.
    std::optional<int> exitStatus() const { return exitStatus_; }
    // What runs when a later start asks for the window.
    void onShowRequested(std::function<void()> show);

  private:
    SingleInstance() = default;
    bool claimOnBus(std::ostream& out, std::ostream& errors);

    std::optional<int> exitStatus_;
    std::unique_ptr<InstanceService> service_;
    std::optional<InstanceLock> lock_;
};

} // namespace kestrelbay
