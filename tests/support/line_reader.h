#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// The lines a child writes to a pipe, read before a deadline. Lines that
// arrive while the test waits for another stay queued for next() and take().
class LineReader {
  public:
    // A close-on-exec pipe, so that no other child holds it open.
    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The end the child writes to; closed here once the child has its copy.
    int writeEnd() const { return fds_[1]; }
    void closeWriteEnd();
    // The end read here, for an event loop that waits on it with other things.
    int descriptor() const { return fds_[0]; }

    // Takes what has arrived without waiting; false once the writer has closed its end.
    bool readAvailable();
    // The next line, waiting up to timeout; none when the time passes or the
    // writer closes its end first.
    std::optional<std::string> next(std::chrono::milliseconds timeout);
    // Removes the first arrived line equal to `line`; whether there was one.
    bool take(const std::string& line);
    // Reads until `line` has arrived and takes it; false when the time passes
    // or the writer closes its end first.
    bool waitFor(const std::string& line, std::chrono::milliseconds timeout);
    // Every line that has arrived and was not taken, oldest first.
    const std::deque<std::string>& lines() const { return lines_; }

  private:
    // Reads one chunk once the pipe is readable; false when nothing came
    // before the deadline or the writer has closed its end.
    bool readBefore(std::chrono::steady_clock::time_point deadline);

    int fds_[2] = {-1, -1};
    bool writerClosed_ = false;
    std::string partial_;
    std::deque<std::string> lines_;
};

// Reads what each reader's writer writes until done() holds: for a condition
// on several children at once. False when the timeout passes first.
bool waitOnReaders(const std::vector<LineReader*>& readers, const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace kestrelbay::testing
