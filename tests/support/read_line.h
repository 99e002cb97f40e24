#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace kestrelbay::testing {

// The next line a child writes to fd, waiting up to timeout; what arrives
// past it stays in partial for the next call. None when the time passes or
// the writer closes its end first.
inline std::optional<std::string> readLine(int fd, std::string& partial, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const std::size_t end = partial.find('\n'); end != std::string::npos) {
            std::string line = partial.substr(0, end);
            partial.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        char chunk[4096];
        ssize_t got = 0;
        // A timeout of zero still takes what has arrived.
        if (poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0 ||
            (got = ::read(fd, chunk, sizeof chunk)) <= 0)
            return std::nullopt;
        partial.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace kestrelbay::testing
