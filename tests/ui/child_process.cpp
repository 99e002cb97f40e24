/*
 * Starts a program with posix_spawn and later ends or awaits it. pid_ carries the state: it is
 * positive from a successful start until stop or wait has finished with the child, and -1
 * otherwise. environmentWith builds the kind of map that start takes as the child's complete
 * environment.
 */
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrelbay::testing {
namespace {

// Polls every 20 ms until the child is reaped or the limit passes, checking at least once. ECHILD
// counts as success, since there is then no child left to wait for.
bool reapWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

} // namespace

std::map<std::string, std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty())
            environment.erase(name);
        else
            environment[name] = value;
    }
    return environment;
}

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment, const std::string& outputFile,
                         int keepFd) {
    std::vector<std::string> pairs;
    for (const auto& [name, value] : environment)
        pairs.push_back(name + "=" + value);
    // The pointers refer into pairs, which must not change until the spawn is done.
    std::vector<char*> envp;
    for (std::string& pair : pairs)
        envp.push_back(pair.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args)
        argp.push_back(arg.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string sink = outputFile.empty() ? "/dev/null" : outputFile;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, sink.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Comes after stdout is opened, so that both streams share that file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Clears close-on-exec for the length of the spawn; it is set again below so that later
    // children do not inherit the descriptor.
    if (keepFd >= 0)
        ::fcntl(keepFd, F_SETFD, 0);
    // Its own process group, so that a stop reaches nothing of ours.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int failed = ::posix_spawnp(&pid_, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (keepFd >= 0)
        ::fcntl(keepFd, F_SETFD, FD_CLOEXEC);
    if (failed != 0)
        pid_ = -1;
    return failed == 0;
}

bool ChildProcess::running() const {
    if (pid_ <= 0)
        return false;
    siginfo_t info{};
    // WNOWAIT leaves the exit status for stop or wait to collect. si_pid stays 0 while the child
    // has not ended.
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void ChildProcess::stop() {
    // Also keeps kill from getting 0 or -1, which would signal a whole group or every process it
    // may reach.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    if (!reapWithin(pid_, std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        reapWithin(pid_, std::chrono::seconds(5));
    }
    pid_ = -1;
}

int ChildProcess::wait() {
    if (pid_ <= 0)
        return -1;
    // Blocks without a limit. A child ended by a signal has no exit status and gives -1.
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kestrelbay::testing
