#include "qt_file_writer.h"

#include <QSaveFile>
#include <QString>

namespace kestrelbay {

std::optional<std::string> QtFileWriter::writeAtomically(const std::filesystem::path& path,
                                                         std::string_view bytes) {
    QSaveFile file(QString::fromStdString(path.string()));
    // Unbuffered, so that a short write (a full disk) shows up here with the
    // system's reason; a buffered flush inside commit() would let it pass.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString().toStdString();
    const auto size = static_cast<qint64>(bytes.size());
    qint64 written = 0;
    while (written < size) {
        const qint64 chunk = file.write(bytes.data() + written, size - written);
        if (chunk <= 0) {
            // cancelWriting() replaces the error text, so keep the system's first.
            std::string reason = file.errorString().toStdString();
            file.cancelWriting();
            return reason;
        }
        written += chunk;
    }
    if (!file.commit())
        return file.errorString().toStdString();
    return std::nullopt;
}

} // namespace kestrelbay
