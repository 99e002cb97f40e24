#pragma once

#include "platform/file_opener.h"

#include <filesystem>
#include <vector>

namespace kestrelbay::testing {

// Records the files it was asked to open instead of opening them.
class FakeFileOpener final : public FileOpener {
  public:
    std::vector<std::filesystem::path> opened;

    void openFile(const std::filesystem::path& path) override { opened.push_back(path); }
};

} // namespace kestrelbay::testing
