/*
 * Runs one program per object through posix_spawnp and keeps its pid, its exit status and the
 * parent's ends of its pipes. The constructor wires the standard streams to pipes, the log or
 * /dev/null. After that, running() and stop() both go through waitExit(), the one place that reaps
 * the child. A pid_ of -1 means there is nothing left to signal or wait for, and from then on
 * status_ holds the answer. Moves hand over the pid and descriptors, so one object at a time is
 * responsible for a child.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace kestrelbay::testing {
namespace {

// Names are compared whole, up to the '=': with HOME=/home/me inherited and HOME=/tmp/t given, the
// child sees only HOME=/tmp/t. Dropping the inherited entry matters because lookup in an
// environment holding a name twice may find the first.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool replaced = false;
        for (const std::string& override : overrides)
            replaced = replaced || override.substr(0, override.find('=')) == name;
        if (!replaced)
            result.push_back(variable);
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

// The pointers borrow from the strings, so the vector passed in must outlive the result and stay
// unchanged. The closing null is how the spawn call finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = mergedEnvironment(options.environment);
    std::vector<char*> argPointers = pointers(args);
    std::vector<char*> envPointers = pointers(env);

    if (options.readOutput)
        output_ = std::make_unique<LineReader>();
    // Close-on-exec, so that no other child holds it open.
    int inputPipe[2] = {-1, -1};
    if (options.writeInput && pipe2(inputPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = options.logFile.empty() ? "/dev/null" : options.logFile;
    if (options.writeInput)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output_)
        posix_spawn_file_actions_adddup2(&actions, output_->writeEnd(), STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
    // When stdout is not read, it and stderr open the same log separately; O_APPEND keeps each
    // from overwriting what the other wrote.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // A fresh process group, so that a signal from the terminal to the test
    // does not reach the server first.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // posix_spawnp returns the error number instead of setting errno, so the message below is
    // built from this value.
    const int failed =
        posix_spawnp(&pid_, args[0].c_str(), &actions, &attributes, argPointers.data(), envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its copies now.
    if (output_)
        output_->closeWriteEnd();
    // The parent must not keep the read end: while it is open, a write after the child's exit
    // would go into the pipe unread instead of failing.
    if (options.writeInput) {
        close(inputPipe[0]);
        input_ = inputPipe[1];
    }
    // A throwing constructor does not run the destructor, so the input pipe has to be closed by
    // hand here.
    if (failed) {
        pid_ = -1;
        closeInput();
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(failed));
    }
}

// The source is left with -1 for pid and input, so its destructor neither signals the child nor
// closes the descriptor.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_), output_(std::move(other.output_)),
      input_(std::exchange(other.input_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is ended before its pid is overwritten, since nothing could reap
        // it afterwards. This can block for the whole grace period.
        stop(SIGTERM);
        closeInput();
        pid_ = std::exchange(other.pid_, -1);
        status_ = other.status_;
        output_ = std::move(other.output_);
        input_ = std::exchange(other.input_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    stop(SIGTERM);
    closeInput();
}

LineReader& ChildProcess::output() {
    if (!output_)
        throw std::logic_error("the child's output is not read");
    return *output_;
}

bool ChildProcess::writeInput(const std::string& text) {
    if (input_ < 0)
        throw std::logic_error("the child's input is not written");
    return write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::closeInput() {
    if (input_ >= 0)
        close(std::exchange(input_, -1));
}

// Asking also reaps: a child that has exited is collected here and its status kept for later
// calls.
bool ChildProcess::running() {
    if (pid_ <= 0)
        return false;
    waitExit(std::chrono::milliseconds(0));
    return pid_ > 0;
}

// The result is the raw waitpid status, not the exit code: on Linux, exit(2) comes back as 512, to
// be read with WEXITSTATUS. A timeout of zero still checks once.
int ChildProcess::waitExit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        // No child-exit notification is portable across threads here; a
        // short nap between waitpid checks bounds the wait without busy looping.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Once the child is reaped no signal is sent, because the kernel may have given its pid to another
// process.
int ChildProcess::stop(int signal, std::chrono::milliseconds grace) {
    if (pid_ <= 0)
        return status_;
    kill(pid_, signal);
    if (waitExit(grace) != -1)
        return status_;
    kill(pid_, SIGKILL);
    return waitExit(std::chrono::seconds(5));
}

} // namespace kestrelbay::testing
