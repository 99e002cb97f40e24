/*
 * Drives the scripted compositor over two pipes: script lines go to its stdin, and its stdout
 * brings back both answers and news. The two kinds arrive mixed, so whatever reads a line passes
 * it through isNews(), which records news in the members and leaves answers to the caller. run()
 * pairs a line with its answer, while send() and answered() split that pair for answers that come
 * late. Answers carry no identification, so they are matched to lines purely by order.
 */
#include "cosmic_compositor.h"

#include <algorithm>
#include <csignal>
#include <deque>
#include <optional>
#include <stdexcept>

namespace kestrelbay::testing {
namespace {

constexpr std::chrono::seconds answerTimeout{30};

} // namespace

CosmicCompositor::CosmicCompositor(const std::string& runtimeDirectory, const Options& options)
    : waylandSocket_(runtimeDirectory + "/cosmic-0") {
    // A write to a compositor that died must fail with EPIPE, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    ChildProcess::Options processOptions;
    processOptions.environment = {"XDG_RUNTIME_DIR=" + runtimeDirectory};
    processOptions.logFile = runtimeDirectory + "/compositor.log";
    processOptions.readOutput = true;
    processOptions.writeInput = true;
    process_ = ChildProcess({COSMIC_TEST_COMPOSITOR, "cosmic-0", "--offer", options.offer, "--info-version",
                             std::to_string(options.infoVersion), "--capabilities", options.capabilities},
                            processOptions);
    if (process_.output().next(answerTimeout) != "ready")
        throw std::runtime_error("the COSMIC test compositor did not start; see compositor.log");
}

// Closing the input makes the compositor leave its event loop by itself; the signal only reaches
// one that is still alive two seconds later.
CosmicCompositor::~CosmicCompositor() {
    process_.closeInput(); // end of input: it quits by itself
    process_.waitExit(std::chrono::seconds(2));
    process_.stop(SIGTERM);
}

// The next answer is taken to belong to this line, so one still due from send() must be collected
// with answered() first. A timeout leaves the optional empty, which also differs from "ok" and
// throws.
void CosmicCompositor::run(const std::string& line) {
    send(line);
    const std::optional<std::string> answer = nextAnswer(answerTimeout);
    if (answer != "ok")
        throw std::runtime_error("the COSMIC test compositor answered \"" + answer.value_or("nothing") +
                                 "\" to \"" + line + "\"");
}

void CosmicCompositor::send(const std::string& line) {
    if (!process_.writeInput(line + "\n"))
        throw std::runtime_error("the COSMIC test compositor is gone");
}

// A true result consumes the answer, so asking again reports on the next one.
bool CosmicCompositor::answered() {
    const std::optional<std::string> answer = nextAnswer(std::chrono::milliseconds(0));
    if (answer && answer != "ok")
        throw std::runtime_error("the COSMIC test compositor answered \"" + *answer + "\"");
    return answer.has_value();
}

// The reference is to the live list, which later calls on this object may extend; copy it to
// compare before and after.
const std::vector<std::string>& CosmicCompositor::activations() {
    takeNews();
    return activations_;
}

// The compositor prints "dropped N" ahead of its "ok", so dropped_ is already up to date when
// run() returns.
int CosmicCompositor::drop() {
    run("drop");
    return dropped_;
}

int CosmicCompositor::clientsBound() {
    takeNews();
    return clientsBound_;
}

// Loops over a copy because lines are taken out of the reader on the way. Answers are left there
// for nextAnswer().
void CosmicCompositor::takeNews() {
    LineReader& output = process_.output();
    output.readAvailable();
    const std::deque<std::string> arrived = output.lines();
    for (const std::string& line : arrived)
        if (isNews(line))
            output.take(line);
}

// News does not restart the clock: with 30 seconds allowed and news after 10, the next read gets
// 20. The remainder is clamped at zero, so a late pass polls instead of waiting a negative time.
std::optional<std::string> CosmicCompositor::nextAnswer(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
            deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
        std::optional<std::string> line = process_.output().next(left);
        if (!line || !isNews(*line))
            return line;
    }
}

// Marks count only at the start of a line, and end in a space so that the rest is the bare value:
// "bound 3" stores 3. That number is a running total, so it replaces the old one.
bool CosmicCompositor::isNews(const std::string& line) {
    const auto after = [&line](const std::string& mark) {
        return line.rfind(mark, 0) == 0 ? std::optional(line.substr(mark.size())) : std::nullopt;
    };
    if (const std::optional<std::string> name = after("activated "))
        activations_.push_back(*name);
    else if (const std::optional<std::string> clients = after("bound "))
        clientsBound_ = std::stoi(*clients);
    else if (const std::optional<std::string> ended = after("dropped "))
        dropped_ = std::stoi(*ended);
    else
        return false;
    return true;
}

void CosmicCompositor::kill() {
    process_.stop(SIGKILL);
}

} // namespace kestrelbay::testing
