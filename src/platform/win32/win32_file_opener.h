#pragma once

#include "platform/file_opener.h"

namespace kestrelbay {

// Opens files with the program Windows associates with them (ShellExecuteW's
// "open" verb). COM must be initialised on the calling thread, as the shell
// may load extensions that need it.
class Win32FileOpener final : public FileOpener {
  public:
    void openFile(const std::filesystem::path& path) override;

    // The same, telling whether Windows started something for the file.
    bool tryOpen(const std::filesystem::path& path);
};

} // namespace kestrelbay
