#include "app/instance_lock.h"

#include "platform/linux/private_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kestrelbay {
namespace {

constexpr const char* lockFileName = "kestrelbay.lock";

} // namespace

InstanceLock::InstanceLock(State state, std::string path, int fd, std::string error)
    : state_(state), path_(std::move(path)), fd_(fd), error_(std::move(error)) {}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_), path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        state_ = other.state_;
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    // Closing the last descriptor releases the lock; the file stays for the next start.
    if (fd_ >= 0)
        close(fd_);
}

std::optional<std::string> InstanceLock::defaultDirectory(const std::string& runtimeDirectory) {
    if (!runtimeDirectory.empty() && runtimeDirectory.front() == '/')
        return runtimeDirectory;
    // The session gave no runtime folder: a private one of ours in /tmp, as
    // Qt makes for itself. One that someone else made first is not used.
    const std::string fallback = "/tmp/kestrelbay-" + std::to_string(getuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (privateFolderProblem(fallback))
        return std::nullopt;
    return fallback;
}

InstanceLock InstanceLock::acquire(const std::string& directory) {
    const std::string path = directory + "/" + lockFileName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return InstanceLock(State::Unavailable, path, -1, path + ": " + std::strerror(errno));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        close(fd);
        return InstanceLock(State::Unavailable, path, -1, path + " is not a file of ours");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return InstanceLock(State::HeldElsewhere, path, -1, {});
        return InstanceLock(State::Unavailable, path, -1, path + ": " + std::strerror(error));
    }
    return InstanceLock(State::Held, path, fd, {});
}

} // namespace kestrelbay
