#pragma once

#include "platform/file_writer.h"

namespace kestrelbay {

// Whole files through QSaveFile, which writes a temporary file beside the
// target and renames it over the target on commit.
class QtFileWriter final : public FileWriter {
  public:
    std::optional<std::string> writeAtomically(const std::filesystem::path& path,
                                               std::string_view bytes) override;
};

} // namespace kestrelbay
