#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelbay {

// Writes whole files for the user.
class FileWriter {
  public:
    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    virtual ~FileWriter() = default;

    // Writes the bytes to the path through a temporary file that replaces
    // the target only once everything is on disk, so an existing file is
    // either replaced whole or left as it was. Returns the system's
    // description of a failure (UTF-8), or nothing on success.
    virtual std::optional<std::string> writeAtomically(const std::filesystem::path& path,
                                                       std::string_view bytes) = 0;
};

} // namespace kestrelbay
