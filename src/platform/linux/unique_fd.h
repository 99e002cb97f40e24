#pragma once

#include <unistd.h>

#include <utility>

namespace kestrelbay {

// A file descriptor that is closed when it goes; -1 holds none.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor over; the caller closes it.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

} // namespace kestrelbay
