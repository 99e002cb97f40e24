#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrelbay::testing {

// Lines a child writes to a pipe, read with a deadline.
class LineReader {
  public:
    LineReader() {
        // Not inherited by the servers and clients a test starts, which would hold it open.
        if (pipe2(fds_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
    }
    ~LineReader() {
        close(fds_[0]);
        if (fds_[1] >= 0)
            close(fds_[1]);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    int writeEnd() const { return fds_[1]; }
    // Called once the child has its copy, so that its exit ends the lines.
    void closeWriteEnd() { close(std::exchange(fds_[1], -1)); }

    std::optional<std::string> next(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry{fds_[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = read(fds_[0], chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Everything until the writer closes its end.
    std::vector<std::string> rest() {
        std::vector<std::string> lines;
        while (std::optional<std::string> line = next())
            lines.push_back(*line);
        return lines;
    }

  private:
    int fds_[2] = {-1, -1};
    std::string buffer_;
};

} // namespace kestrelbay::testing
