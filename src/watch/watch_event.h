#pragma once

#include "local_time.h"
#include "platform/process_details.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay {

// One activation as the watch prints it. Names and ids are as the desktop
// gave them (absent when it gave none); the process only when the desktop
// named it with confidence.
struct WatchEvent {
    LocalTime time;
    std::optional<std::string> name;
    std::optional<std::string> id;
    bool quickSwitch = false;
    std::optional<std::int64_t> pid;
    std::optional<ProcessDetails> process; // what /proc told of pid
    std::optional<std::string> title;
};

} // namespace kestrelbay
