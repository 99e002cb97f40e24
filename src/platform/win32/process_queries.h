#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay {

// What a handle with PROCESS_QUERY_LIMITED_INFORMATION tells of a process,
// which is all Windows grants for elevated and most protected ones.

// The full path of the program, as Windows gives it.
std::optional<std::wstring> processImagePath(HANDLE process);
// A packaged app's AppUserModelID; nothing for every other process, and on
// systems (Wine) that do not have the call.
std::optional<std::u16string> processAppUserModelId(HANDLE process);
// When the process started, in FILETIME units: with the pid it names one
// process, where a pid alone is reused once its process ends.
std::optional<std::uint64_t> processCreationTime(HANDLE process);
// Whether the process still runs; one that ended stays open while anyone holds a handle to it.
bool processRuns(HANDLE process);

} // namespace kestrelbay
