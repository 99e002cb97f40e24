#include "qt_file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestrelbay {

void QtFileOpener::openFile(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace kestrelbay
