#pragma once

#include "platform/file_opener.h"

#include <functional>
#include <string>

namespace kestrelbay {

// Opens files with the program Windows associates with them (ShellExecuteW's
// "open" verb), except a file Windows would run as a program: that one is
// shown selected in Explorer instead, as an export named x.bat holds other
// programs' texts. COM must be initialised on the calling thread, as the
// shell may load extensions that need it.
class Win32FileOpener final : public FileOpener {
  public:
    // What to start and its parameters (empty for none); true when Windows
    // started it.
    using Launch = std::function<bool(const std::wstring& file, const std::wstring& parameters)>;

    // Starts through the shell.
    Win32FileOpener();
    explicit Win32FileOpener(Launch launch);

    void openFile(const std::filesystem::path& path) override;

    // The same, telling whether Windows started something for the file.
    bool tryOpen(const std::filesystem::path& path);

  private:
    Launch launch_;
};

} // namespace kestrelbay
