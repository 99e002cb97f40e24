#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay {

// What /proc tells about the process behind a window. Every text comes from
// another program and is cleaned and capped; empty or absent means unknown.
struct ProcessDetails {
    std::optional<std::string> executable; // the path the kernel gives, " (deleted)" and all
    std::vector<std::string> commandLine;  // its arguments, as far as the cap allows
    std::optional<std::string> flatpakId;  // the Flatpak application it runs as
    std::optional<std::string> snapName;   // the Snap it runs in

    bool operator==(const ProcessDetails&) const = default;
};

// Reads the details of the user's own processes from a proc file system.
// Another user's process is refused whole, whatever /proc would show: its
// command line can hold what that user does not mean to share.
class ProcessInspector {
  public:
    // procRoot is where the proc file system is mounted; user is whose processes may be read.
    explicit ProcessInspector(std::string procRoot = "/proc", uid_t user = ::getuid());

    // Nothing when pid is no process, or not one of the user's (real and
    // effective user both), or has gone.
    std::optional<ProcessDetails> inspect(std::int64_t pid) const;

  private:
    std::string procRoot_;
    uid_t user_;
};

// The Flatpak application id in a cgroup path of /proc/PID/cgroup
// (".../app-flatpak-<id>-<number>.scope"), if any.
std::optional<std::string> flatpakIdFromCgroup(const std::string& cgroup);
// The Snap name in the same ("snap.<name>.<app>...scope"), if any.
std::optional<std::string> snapNameFromCgroup(const std::string& cgroup);
// The application name in a .flatpak-info file, if any.
std::optional<std::string> flatpakIdFromInfo(const std::string& info);

} // namespace kestrelbay
