#pragma once

#include <sys/types.h>
#include <unistd.h>

#include "platform/process_details.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay {

// Reads the details of the user's own processes from a proc file system.
// Another user's process is refused whole, whatever /proc would show: its
// command line can hold what that user does not mean to share.
class ProcessInspector final : public ProcessReader {
  public:
    // procRoot is where the proc file system is mounted; user is whose processes may be read.
    explicit ProcessInspector(std::string procRoot = "/proc", uid_t user = ::getuid());

    // Nothing when pid is no process, or not one of the user's (real and
    // effective user both), or has gone.
    std::optional<ProcessDetails> inspect(std::int64_t pid) const override;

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
