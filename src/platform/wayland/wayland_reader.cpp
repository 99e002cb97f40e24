#include "wayland_reader.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace kestrelbay {
namespace {

void add(int eventFd) {
    const std::uint64_t one = 1;
    // A full counter still wakes the reader of it; nothing else can fail here.
    [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
}

} // namespace

WaylandReader::WaylandReader(wl_display* display, int wakeFd)
    : display_(display), idle_(wl_display_create_queue(display)), wakeFd_(wakeFd),
      stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!idle_ || stopFd_ < 0) {
        const int error = errno;
        if (idle_)
            wl_event_queue_destroy(idle_);
        if (stopFd_ >= 0)
            close(stopFd_);
        throw std::system_error(error, std::generic_category(), "cannot set up the Wayland reader");
    }
    thread_ = std::thread([this] { run(); });
}

WaylandReader::~WaylandReader() {
    add(stopFd_);
    thread_.join();
    close(stopFd_);
    wl_event_queue_destroy(idle_);
}

void WaylandReader::takeWakes(int wakeFd) {
    std::uint64_t wakes = 0;
    while (read(wakeFd, &wakes, sizeof wakes) > 0) {
    }
}

void WaylandReader::addWake(int wakeFd) {
    add(wakeFd);
}

void WaylandReader::wake() const {
    add(wakeFd_);
}

void WaylandReader::run() {
    for (;;) {
        // Never fails: no event ever lands on the idle queue.
        if (wl_display_prepare_read_queue(display_, idle_) != 0)
            break;
        pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {stopFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) {
            wl_display_cancel_read(display_);
            continue;
        }
        if (ready < 0 || fds[1].revents) {
            wl_display_cancel_read(display_);
            if (fds[1].revents)
                return; // asked to stop: not an end of its own
            break;
        }
        const bool broken = wl_display_read_events(display_) < 0;
        if (broken)
            break;
        wake();
    }
    ended_ = true;
    wake();
}

} // namespace kestrelbay
