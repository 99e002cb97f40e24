#pragma once

#include "platform/file_opener.h"

namespace kestrelbay {

class QtFileOpener final : public FileOpener {
  public:
    void openFile(const QString& path) override;
};

} // namespace kestrelbay
