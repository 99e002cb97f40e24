#pragma once

#include <atomic>
#include <thread>

struct wl_display;
struct wl_event_queue;

namespace kestrelbay {

// Reads a Wayland connection's socket into libwayland's queues on a thread of
// its own, as soon as the socket is readable, whatever the main thread is
// doing: a compositor drops a client whose socket buffer fills, and a burst of
// thousands of focus changes fills it while the main thread is busy. The events
// are still dispatched on the main thread, woken through an eventfd.
//
// The thread only reads: it prepares each read on a queue that no object
// uses, so it never has to dispatch. It ends when the connection breaks (the
// main thread then finds the error when it dispatches) or when destroyed.
class WaylandReader {
  public:
    // Starts reading at once; each read adds to the eventfd wakeFd. Throws
    // std::system_error when the thread cannot be started.
    WaylandReader(wl_display* display, int wakeFd);
    // Stops the thread and waits for it; the display stays connected.
    ~WaylandReader();
    WaylandReader(const WaylandReader&) = delete;
    WaylandReader& operator=(const WaylandReader&) = delete;

    // The thread ended on its own: the connection broke, or cannot be read.
    bool ended() const { return ended_; }
    // Empties the eventfd a reader adds to, before what woke its reader is handled.
    static void takeWakes(int wakeFd);
    // Adds to it, for what must be handled at the next wake.
    static void addWake(int wakeFd);

  private:
    void run();
    void wake() const;

    wl_display* display_;
    wl_event_queue* idle_;
    int wakeFd_;
    int stopFd_;
    std::atomic<bool> ended_ = false;
    std::thread thread_;
};

} // namespace kestrelbay
