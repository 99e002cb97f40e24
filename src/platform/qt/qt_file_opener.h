#pragma once

#include "platform/file_opener.h"

namespace kestrelbay {

// Opens files through QDesktopServices, as the desktop's portal or MIME
// associations say.
class QtFileOpener final : public FileOpener {
  public:
    void openFile(const std::filesystem::path& path) override;
};

} // namespace kestrelbay
