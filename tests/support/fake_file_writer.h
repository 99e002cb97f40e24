#pragma once

#include "platform/file_writer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelbay::testing {

// Records every write instead of touching the disk. With a failure
// scripted, every write fails with that description, as the system would
// tell it; the writes are recorded all the same.
class FakeFileWriter final : public FileWriter {
  public:
    struct Write {
        std::filesystem::path path;
        std::string bytes;
    };

    std::vector<Write> writes;
    std::optional<std::string> failure;

    std::optional<std::string> writeAtomically(const std::filesystem::path& path,
                                               std::string_view bytes) override {
        writes.push_back({path, std::string(bytes)});
        return failure;
    }
};

} // namespace kestrelbay::testing
