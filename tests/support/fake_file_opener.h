#pragma once

#include "platform/file_opener.h"

#include <QStringList>

namespace kestrelbay::testing {

// Records the files it was asked to open instead of opening them.
class FakeFileOpener final : public FileOpener {
  public:
    QStringList opened;

    void openFile(const QString& path) override { opened.append(path); }
};

} // namespace kestrelbay::testing
