#include "line_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrelbay::testing {

LineReader::LineReader() {
    if (pipe2(fds_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
}

LineReader::~LineReader() {
    close(fds_[0]);
    closeWriteEnd();
}

void LineReader::closeWriteEnd() {
    if (fds_[1] >= 0)
        close(std::exchange(fds_[1], -1));
}

bool LineReader::readBefore(std::chrono::steady_clock::time_point deadline) {
    if (writerClosed_)
        return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{fds_[0], POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0))) <= 0)
        return false;
    char chunk[4096];
    const ssize_t got = read(fds_[0], chunk, sizeof chunk);
    if (got <= 0) {
        writerClosed_ = true;
        return false;
    }
    partial_.append(chunk, static_cast<std::size_t>(got));
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return true;
}

bool LineReader::readAvailable() {
    while (readBefore(std::chrono::steady_clock::now())) {
    }
    return !writerClosed_;
}

std::optional<std::string> LineReader::next(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (lines_.empty())
        if (!readBefore(deadline))
            return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

bool LineReader::take(const std::string& line) {
    const auto found = std::find(lines_.begin(), lines_.end(), line);
    if (found == lines_.end())
        return false;
    lines_.erase(found);
    return true;
}

bool LineReader::waitFor(const std::string& line, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!take(line))
        if (!readBefore(deadline))
            return false;
    return true;
}

bool waitOnReaders(const std::vector<LineReader*>& readers, const std::function<bool()>& done,
                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<LineReader*> open = readers;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        std::vector<pollfd> entries;
        for (const LineReader* reader : open)
            entries.push_back({reader->descriptor(), POLLIN, 0});
        // Bounded: a condition may also hang on something no descriptor shows
        // (a child's exit).
        poll(entries.data(), entries.size(), static_cast<int>(std::min<long long>(left.count(), 100)));
        // A closed pipe is always readable: polling it again would spin.
        std::erase_if(open, [](LineReader* reader) { return !reader->readAvailable(); });
    }
    return true;
}

} // namespace kestrelbay::testing
