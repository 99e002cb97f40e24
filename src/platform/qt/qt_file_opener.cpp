#include "qt_file_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace kestrelbay {

void QtFileOpener::openFile(const std::filesystem::path& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

} // namespace kestrelbay
