#pragma once

#include "own_window.h"
#include "running_application.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kestrelbay {

// A desktop service that posts one notification each time another
// application becomes the active one, on the main thread, one at a time.
//
// Every desktop tells it differently; what they share lives here. A source
// only turns its desktop's events into publish() calls and says when it is
// lost. This base keeps the observers, drops a report of the application
// published last (desktops report windows, and two windows of one
// application are no activation), and holds what arrives before run(), so
// that nothing seen while the application starts up is lost or delivered to
// an observer that is not there yet.
//
// A source that stops seeing its desktop while the desktop lives on (a
// restarted KWin, an extension turned off, a connection the compositor
// dropped) pauses, and resumes once it watches again; only a desktop that is
// gone loses it for good.
class ActivationSource {
  public:
    using Callback = std::function<void(const ActivationNotification&)>;
    using Token = std::uint64_t;
    using LostHandler = std::function<void(const std::string& message)>;
    // What the application hears of the source's state; every message is for the user.
    struct Handlers {
        // The source can deliver nothing more: its desktop is gone. At most once.
        LostHandler lost;
        // Watching stopped, and the source tries on its own to watch again.
        std::function<void(const std::string& message)> paused = nullptr;
        // Watching again after a pause.
        std::function<void(const std::string& message)> resumed = nullptr;
    };

    ActivationSource() = default;
    ActivationSource(const ActivationSource&) = delete;
    ActivationSource& operator=(const ActivationSource&) = delete;
    virtual ~ActivationSource() = default;

    // Registers a callback; the registration lasts until removeObserver.
    Token addObserver(Callback callback);
    // Removes a registration; no callback of it runs afterwards, also when it
    // is removed while another callback of the same activation runs.
    void removeObserver(Token token);
    std::size_t observerCount() const { return observers_.size(); }

    // Starts delivering: first what was published since the source started,
    // in order, then each activation as it comes, and tells the handlers
    // what becomes of the source (a pause or loss from before run() too).
    // Called once.
    void run(Handlers handlers);
    void run(LostHandler lost) { run(Handlers{std::move(lost)}); }
    bool running() const { return running_; }
    bool isPaused() const { return pausedMessage_.has_value(); }
    // The desktop's trusted way to bring our own windows to the front, when
    // this source's channel to the desktop offers one.
    virtual OwnWindowRaiser* ownWindowRaiser() { return nullptr; }

  protected:
    // The desktop says this application is now in front, in a window with
    // this title when the desktop tells it.
    void publish(const RunningApplication& application,
                 std::optional<std::string> windowTitle = std::nullopt);
    // The application in front when the source started, or started again
    // after a pause: where it starts from, not an activation.
    void setBaseline(const std::optional<RunningApplication>& application);
    // The source can deliver nothing more. Told once, at run() at the latest.
    void lose(const std::string& message);
    // Watching stopped for now; told once per pause.
    void pause(const std::string& message);
    // Watching again; nothing when not paused.
    void resume(const std::string& message);
    // Runs at the end of run(), for a source that starts reading its desktop
    // only once someone listens.
    virtual void started() {}
    // Delivers to every observer now, as it is: for test doubles that script
    // exactly what observers see. Sources publish().
    void deliver(const ActivationNotification& notification);

  private:
    std::map<Token, Callback> observers_;
    Token lastToken_ = 0;
    std::optional<RunningApplication> lastApplication_;
    std::deque<ActivationNotification> held_;
    bool running_ = false;
    Handlers handlers_;
    std::optional<std::string> lostMessage_;
    std::optional<std::string> pausedMessage_;
};

} // namespace kestrelbay
