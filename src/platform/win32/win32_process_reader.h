#pragma once

#include "platform/process_details.h"

#include <cstddef>
#include <vector>

namespace kestrelbay {

// Reads the program and command line of the user's own processes. Another
// user's process is refused whole, as on Linux: its command line can hold
// what that user does not mean to share. Windows has no Flatpak or Snap.
class Win32ProcessReader final : public ProcessReader {
  public:
    // The user is whoever runs this process.
    Win32ProcessReader();

    std::optional<ProcessDetails> inspect(std::int64_t pid) const override;

  private:
    // The SID of our own token's user; empty when it could not be read, and
    // then no process is the user's.
    std::vector<std::byte> user_;
};

} // namespace kestrelbay
