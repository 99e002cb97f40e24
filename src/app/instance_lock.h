#pragma once

#include <optional>
#include <string>

namespace kestrelbay {

// An exclusive flock on a 0600 file. The kernel drops it when its holder
// dies, so a file left behind by a crash never blocks a start.
class InstanceLock {
  public:
    enum class State { Held, HeldElsewhere, Unavailable };

    // Tries the lock in directory; Unavailable (with the reason) when no lock
    // can be taken there at all.
    static InstanceLock acquire(const std::string& directory);
    // runtimeDirectory (XDG_RUNTIME_DIR) when it is set, or a private folder
    // of ours in /tmp without one; nothing when no safe folder can be had.
    static std::optional<std::string> defaultDirectory(const std::string& runtimeDirectory);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    State state() const { return state_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    InstanceLock(State state, std::string path, int fd, std::string error);

    State state_;
    std::string path_;
    int fd_;
    std::string error_;
};

} // namespace kestrelbay
