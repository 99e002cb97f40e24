#include "atomic_write.h"

#include <QSaveFile>

namespace kestrelbay {

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk) shows up here with the
    // system's reason; a buffered flush inside commit() would let it pass.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 chunk = file.write(bytes.constData() + written, bytes.size() - written);
        if (chunk <= 0) {
            // cancelWriting() replaces the error text, so keep the system's first.
            QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        written += chunk;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace kestrelbay
