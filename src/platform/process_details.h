#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay {

// What the system tells about the process behind a window. Every text comes
// from another program and is cleaned and capped; empty or absent means unknown.
struct ProcessDetails {
    std::optional<std::string> executable; // the path the system gives, " (deleted)" and all
    std::vector<std::string> commandLine;  // its arguments, as far as the cap allows
    std::optional<std::string> flatpakId;  // the Flatpak application it runs as
    std::optional<std::string> snapName;   // the Snap it runs in

    bool operator==(const ProcessDetails&) const = default;
};

// Reads what the system tells about the user's own processes.
class ProcessReader {
  public:
    ProcessReader() = default;
    ProcessReader(const ProcessReader&) = delete;
    ProcessReader& operator=(const ProcessReader&) = delete;
    virtual ~ProcessReader() = default;

    // Nothing when pid is no process, or not one of the user's, or has gone.
    virtual std::optional<ProcessDetails> inspect(std::int64_t pid) const = 0;
};

} // namespace kestrelbay
