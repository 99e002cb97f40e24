#pragma once

#include <filesystem>

namespace kestrelbay {

// Opens a file in the application the desktop associates with it.
class FileOpener {
  public:
    FileOpener() = default;
    FileOpener(const FileOpener&) = delete;
    FileOpener& operator=(const FileOpener&) = delete;
    virtual ~FileOpener() = default;

    // The result is not reported: a file that cannot be opened is left alone.
    virtual void openFile(const std::filesystem::path& path) = 0;
};

} // namespace kestrelbay
