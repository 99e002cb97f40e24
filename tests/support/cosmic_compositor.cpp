#include "cosmic_compositor.h"

#include "read_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kestrelbay::testing {
namespace {

constexpr std::chrono::seconds answerTimeout{30};

} // namespace

CosmicCompositor::CosmicCompositor(const std::string& runtimeDirectory, const Options& options)
    : waylandSocket_(runtimeDirectory + "/cosmic-0") {
    // A socket rather than a pipe for its input: a write to a compositor that
    // died fails with EPIPE instead of raising SIGPIPE in the test.
    int input[2];
    int output[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0 || pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the compositor's pipes");
    ChildProcess::Options processOptions;
    processOptions.environment = {"XDG_RUNTIME_DIR=" + runtimeDirectory};
    processOptions.logFile = runtimeDirectory + "/compositor.log";
    processOptions.stdinPipe = input[1];
    processOptions.stdoutPipe = output[1];
    process_ = ChildProcess({COSMIC_TEST_COMPOSITOR, "cosmic-0", "--offer", options.offer, "--info-version",
                             std::to_string(options.infoVersion)},
                            processOptions);
    ::close(input[1]);
    ::close(output[1]);
    input_ = input[0];
    output_ = output[0];
    if (readLine(output_, partial_, answerTimeout) != "ready")
        throw std::runtime_error("the COSMIC test compositor did not start; see compositor.log");
}

CosmicCompositor::~CosmicCompositor() {
    ::close(input_); // end of input: it quits by itself
    process_.waitExit(std::chrono::seconds(2));
    process_.stop(SIGTERM);
    ::close(output_);
}

void CosmicCompositor::run(const std::string& line) {
    send(line);
    const std::optional<std::string> answer = readLine(output_, partial_, answerTimeout);
    if (answer != "ok")
        throw std::runtime_error("the COSMIC test compositor answered \"" + answer.value_or("nothing") + "\" to \"" +
                                 line + "\"");
}

void CosmicCompositor::send(const std::string& line) {
    const std::string text = line + "\n";
    if (::send(input_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("the COSMIC test compositor is gone");
}

bool CosmicCompositor::answered() {
    const std::optional<std::string> answer = readLine(output_, partial_, std::chrono::milliseconds(0));
    if (answer && answer != "ok")
        throw std::runtime_error("the COSMIC test compositor answered \"" + *answer + "\"");
    return answer.has_value();
}

void CosmicCompositor::kill() {
    process_.stop(SIGKILL);
}

} // namespace kestrelbay::testing
