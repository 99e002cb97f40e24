#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kestrelbay {

// The main thread's event loop, as the user interface uses it. Everything
// runs on that one thread; nothing here is called from another.
//
// Whether a timer fires while a menu is open or a modal dialog runs its own
// loop differs between toolkits (Qt's fires, AppKit's default mode does
// not), so the layer above relies on neither: it makes the menu's
// rebuild tick that lands then wait itself, and catches up afterwards with a
// post. A command chosen in the menu runs before that catch-up, because a
// post runs only after the event at hand (the choice) is handled.
class MainLoop {
  public:
    // A running timer. Destroying the handle stops it for good, also from
    // within its own callback.
    class Timer {
      public:
        Timer() = default;
        Timer(const Timer&) = delete;
        Timer& operator=(const Timer&) = delete;
        virtual ~Timer() = default;
    };

    MainLoop() = default;
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;
    virtual ~MainLoop() = default;

    // Calls `tick` every `interval` until the handle goes.
    virtual std::unique_ptr<Timer> every(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    // Calls `done` once, `delay` from now, unless the handle went first.
    virtual std::unique_ptr<Timer> after(std::chrono::milliseconds delay, std::function<void()> done) = 0;
    // Calls `call` once the event being handled now is done. The caller
    // makes sure that whatever `call` refers to still exists then.
    virtual void post(std::function<void()> call) = 0;
    // Ends the loop; the process tidies up and exits.
    virtual void quit() = 0;
};

} // namespace kestrelbay
