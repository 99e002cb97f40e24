#pragma once

#include "platform/file_writer.h"

namespace kestrelbay {

// Whole files through a temporary file in the target's folder, flushed to
// disk and then moved over the target in one rename.
class Win32FileWriter final : public FileWriter {
  public:
    std::optional<std::string> writeAtomically(const std::filesystem::path& path,
                                               std::string_view bytes) override;
};

} // namespace kestrelbay
