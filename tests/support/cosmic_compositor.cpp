#include "cosmic_compositor.h"

#include <csignal>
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
                             std::to_string(options.infoVersion)},
                            processOptions);
    if (process_.output().next(answerTimeout) != "ready")
        throw std::runtime_error("the COSMIC test compositor did not start; see compositor.log");
}

CosmicCompositor::~CosmicCompositor() {
    process_.closeInput(); // end of input: it quits by itself
    process_.waitExit(std::chrono::seconds(2));
    process_.stop(SIGTERM);
}

void CosmicCompositor::run(const std::string& line) {
    send(line);
    const std::optional<std::string> answer = process_.output().next(answerTimeout);
    if (answer != "ok")
        throw std::runtime_error("the COSMIC test compositor answered \"" + answer.value_or("nothing") +
                                 "\" to \"" + line + "\"");
}

void CosmicCompositor::send(const std::string& line) {
    if (!process_.writeInput(line + "\n"))
        throw std::runtime_error("the COSMIC test compositor is gone");
}

bool CosmicCompositor::answered() {
    const std::optional<std::string> answer = process_.output().next(std::chrono::milliseconds(0));
    if (answer && answer != "ok")
        throw std::runtime_error("the COSMIC test compositor answered \"" + *answer + "\"");
    return answer.has_value();
}

void CosmicCompositor::kill() {
    process_.stop(SIGKILL);
}

} // namespace kestrelbay::testing
