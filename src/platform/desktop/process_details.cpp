#include "process_details.h"

#include "platform/linux/unique_fd.h"
#include "platform/safe_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <sstream>
#include <utility>

namespace kestrelbay {
namespace {

// Pids above 2^22 do not exist on Linux.
constexpr std::int64_t maxPid = std::int64_t{1} << 22;
// What is read of a file before it is parsed; command lines beyond it are cut anyway.
constexpr std::size_t maxFileBytes = 64 * 1024;

// A regular file under dir, at most maxFileBytes of it; nothing when it is
// not there, not a regular file (a FIFO would block us), or cannot be read.
std::optional<std::string> readFile(int dir, const char* path, int extraFlags = 0) {
    const UniqueFd file(openat(dir, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extraFlags));
    struct stat info {};
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string bytes;
    std::array<char, 4096> chunk{};
    while (bytes.size() < maxFileBytes) {
        const ssize_t got = read(file.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    if (bytes.size() > maxFileBytes)
        bytes.resize(maxFileBytes);
    return bytes;
}

// The real and effective user ids on the "Uid:" line of /proc/PID/status.
std::optional<std::pair<uid_t, uid_t>> userIds(const std::string& status) {
    const std::size_t line = status.find("\nUid:");
    if (line == std::string::npos)
        return std::nullopt;
    std::istringstream fields(status.substr(line + 5, status.find('\n', line + 1) - line - 5));
    long long real = -1;
    long long effective = -1;
    if (!(fields >> real >> effective) || real < 0 || effective < 0)
        return std::nullopt;
    return std::pair{static_cast<uid_t>(real), static_cast<uid_t>(effective)};
}

std::optional<std::string> executableOf(int dir) {
    std::array<char, maxTextBytes + 1> target{};
    const ssize_t length = readlinkat(dir, "exe", target.data(), target.size());
    if (length <= 0)
        return std::nullopt;
    std::string path =
        safeText(std::string_view(target.data(), static_cast<std::size_t>(length)), maxTextBytes);
    if (path.empty())
        return std::nullopt;
    return path;
}

// The arguments as the kernel keeps them, NUL after each; the cap holds for all together.
std::vector<std::string> argumentsOf(const std::string& cmdline) {
    std::vector<std::string> arguments;
    std::size_t budget = maxTextBytes;
    std::size_t start = 0;
    while (start < cmdline.size() && budget > 0) {
        std::size_t end = cmdline.find('\0', start);
        if (end == std::string::npos)
            end = cmdline.size();
        std::string argument = safeText(std::string_view(cmdline).substr(start, end - start), budget);
        budget -= argument.size();
        arguments.push_back(std::move(argument));
        start = end + 1;
    }
    return arguments;
}

} // namespace

ProcessInspector::ProcessInspector(std::string procRoot, uid_t user)
    : procRoot_(std::move(procRoot)), user_(user) {}

std::optional<ProcessDetails> ProcessInspector::inspect(std::int64_t pid) const {
    if (pid <= 0 || pid > maxPid)
        return std::nullopt;
    // Everything is read through this descriptor: should the process end and
    // its pid be taken by another, the reads fail instead of reading that one.
    const UniqueFd dir(
        open((procRoot_ + "/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return std::nullopt;
    // Not the owner of the directory: a process that changed its user is not
    // dumpable, and the kernel gives its directory to root.
    const std::optional<std::string> status = readFile(dir.get(), "status");
    const auto ids = status ? userIds(*status) : std::nullopt;
    if (!ids || ids->first != user_ || ids->second != user_)
        return std::nullopt;

    ProcessDetails details;
    details.executable = executableOf(dir.get());
    if (const std::optional<std::string> cmdline = readFile(dir.get(), "cmdline"))
        details.commandLine = argumentsOf(*cmdline);
    // The file Flatpak puts at the root of every sandbox, as the process sees
    // its root; a symbolic link there is not followed out of it.
    if (const std::optional<std::string> info = readFile(dir.get(), "root/.flatpak-info", O_NOFOLLOW))
        details.flatpakId = flatpakIdFromInfo(*info);
    if (const std::optional<std::string> cgroup = readFile(dir.get(), "cgroup")) {
        if (!details.flatpakId)
            details.flatpakId = flatpakIdFromCgroup(*cgroup);
        details.snapName = snapNameFromCgroup(*cgroup);
    }
    return details;
}

std::optional<std::string> flatpakIdFromCgroup(const std::string& cgroup) {
    // Each line is "hierarchy:controllers:path"; the unit is the path's last part.
    std::istringstream lines(cgroup);
    for (std::string line; std::getline(lines, line);) {
        const std::string_view unit = std::string_view(line).substr(line.rfind('/') + 1);
        constexpr std::string_view prefix = "app-flatpak-";
        constexpr std::string_view suffix = ".scope";
        if (!unit.starts_with(prefix) || !unit.ends_with(suffix))
            continue;
        std::string_view middle = unit.substr(prefix.size(), unit.size() - prefix.size() - suffix.size());
        // "<id>-<number>": application ids hold no '-' followed by only digits at their end.
        const std::size_t dash = middle.rfind('-');
        if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size() ||
            middle.find_first_not_of("0123456789", dash + 1) != std::string_view::npos)
            continue;
        return cleanText(middle.substr(0, dash));
    }
    return std::nullopt;
}

std::optional<std::string> snapNameFromCgroup(const std::string& cgroup) {
    std::istringstream lines(cgroup);
    for (std::string line; std::getline(lines, line);) {
        const std::string_view unit = std::string_view(line).substr(line.rfind('/') + 1);
        constexpr std::string_view prefix = "snap.";
        if (!unit.starts_with(prefix) || !unit.ends_with(".scope"))
            continue;
        // Snap names hold no '.': the name ends at the next one.
        const std::string_view rest = unit.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string_view::npos)
            continue;
        return cleanText(rest.substr(0, dot));
    }
    return std::nullopt;
}

std::optional<std::string> flatpakIdFromInfo(const std::string& info) {
    std::istringstream lines(info);
    bool inApplication = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[')) {
            inApplication = line == "[Application]";
            continue;
        }
        if (inApplication && line.starts_with("name="))
            return cleanText(std::string_view(line).substr(5));
    }
    return std::nullopt;
}

} // namespace kestrelbay
