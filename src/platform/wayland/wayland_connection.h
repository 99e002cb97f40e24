#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct wl_array;
struct wl_display;
struct wl_interface;
struct wl_registry;

namespace kestrelbay {

// A Wayland connection of a source's own, not the toolkit's, and the globals
// the compositor advertises on it. One registry roundtrip at connect() tells
// which protocols are there, so the choice of source and the source itself
// share one connection. Once the source is bound, a WaylandReader reads the
// socket; the events are handled on the main thread.
class WaylandConnection {
  public:
    struct Global {
        std::uint32_t name = 0;
        std::string interface;
        std::uint32_t version = 0;
    };

    // Nothing, and a reason in error, when the display cannot be reached.
    static std::unique_ptr<WaylandConnection> connect(const char* displayName, std::string& error);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    int fileDescriptor() const;
    // The display asked for at connect(); none for libwayland's default.
    const std::optional<std::string>& displayName() const { return displayName_; }

    // The first global of this interface the compositor advertises, if any.
    const Global* find(std::string_view interface) const;
    // Binds a global at the given version. Once the compositor withdraws a
    // bound global, the connection is of no more use to the source.
    void* bind(const Global& global, const wl_interface* interface, std::uint32_t version);

    // Sends what is queued and waits until the compositor has answered it.
    bool roundtrip(std::string& error);
    // Handles what the reader thread has already read into the queue, then
    // sends the requests those events made.
    bool dispatchRead(std::string& error);
    // Sends what is queued without waiting; a connection that fails shows
    // at the next dispatch.
    void flush();
    // Whether libwayland has given up on the connection, and why.
    bool failed() const;
    std::string failure() const { return connectionError(); }

  private:
    WaylandConnection(wl_display* display, std::optional<std::string> displayName);
    struct Callbacks;

    // Whether the connection is still of use after a libwayland call that returned result.
    bool settled(int result, std::string& error) const;
    std::string connectionError() const;

    wl_display* display_;
    std::optional<std::string> displayName_;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
    std::vector<std::uint32_t> bound_;
    std::string withdrawn_; // the interface of a bound global the compositor removed
};

// Whether a Wayland array of uint32 values holds value; a trailing partial
// item, which only a broken compositor sends, is ignored.
bool arrayHolds(const wl_array* array, std::uint32_t value);

} // namespace kestrelbay
