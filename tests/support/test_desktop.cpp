/*
 * Runs the desktop script as a child process and talks to it in lines: commands go to its input,
 * answers come from its output. An answer is any number of NAME=value lines closed by a final
 * word, and take() judges each line for both the blocking and the polling reader. Panel lines
 * share the same output, so collect those expected with nextPanelLine() before waiting for a
 * command's answer.
 */
#include "test_desktop.h"

#include <csignal>
#include <stdexcept>
#include <utility>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;

// Only ends a run that would otherwise hang: KWin and the compositors start
// slowly on a loaded machine.
constexpr std::chrono::seconds patience{180};
const std::string panelMark = "panel ";

} // namespace

TestDesktop::TestDesktop(const std::vector<std::string>& arguments, std::string logFile)
    : logFile_(std::move(logFile)) {
    // A write to a holder that has died must fail with EPIPE, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv{"/usr/bin/python3", TEST_DESKTOP};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess::Options options;
    options.logFile = logFile_;
    options.readOutput = true;
    options.writeInput = true;
    process_ = ChildProcess(argv, options);
    // Blocks until the script reports READY, so variables are filled in when the constructor
    // returns. The arguments must not be empty, as the first one names the desktop in errors.
    readAnswer("READY", "the test desktop " + arguments.front());
}

TestDesktop::~TestDesktop() {
    // End of input: it stops what it started, each with its group.
    process_.closeInput();
    if (process_.waitExit(60s) == -1)
        process_.stop(SIGTERM, 10s);
}

std::string TestDesktop::variable(const std::string& name) const {
    const auto found = variables_.find(name);
    return found == variables_.end() ? std::string() : found->second;
}

void TestDesktop::command(const std::string& line) {
    if (!send(line))
        throw std::runtime_error("the test desktop is gone; see " + logFile_);
    readAnswer("ok", line);
}

bool TestDesktop::send(const std::string& line) {
    return process_.writeInput(line + "\n");
}

std::optional<std::string> TestDesktop::nextPanelLine(std::chrono::milliseconds timeout) {
    std::optional<std::string> line = process_.output().next(timeout);
    if (line && line->starts_with(panelMark))
        line->erase(0, panelMark.size());
    return line;
}

bool TestDesktop::answered() {
    // Drains the lines already there without waiting. Variables read before a false return are
    // kept, so repeated calls continue the same answer.
    for (;;) {
        const std::optional<std::string> line = process_.output().next(0ms);
        if (!line)
            return false;
        if (take(*line, "ok", "the command"))
            return true;
    }
}

void TestDesktop::readAnswer(const std::string& last, const std::string& what) {
    for (;;) {
        // The limit applies to each line, not to the whole answer.
        const std::optional<std::string> line = process_.output().next(patience);
        if (!line)
            throw std::runtime_error(what + ": no answer; see " + logFile_);
        if (take(*line, last, what))
            return;
    }
}

bool TestDesktop::take(const std::string& line, const std::string& last, const std::string& what) {
    if (line == last)
        return true;
    if (line.starts_with("error: "))
        throw std::runtime_error(what + ": " + line.substr(7) + "; see " + logFile_);
    // Splits at the first '=', so a value may contain more of them: "A=b=c" sets A to "b=c". A
    // line without one is dropped.
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos)
        variables_[line.substr(0, equals)] = line.substr(equals + 1);
    return false;
}

} // namespace kestrelbay::testing
