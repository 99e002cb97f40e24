#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrelbay {

// Writes the bytes to the path through a temporary file that replaces the
// target only once everything is on disk, so an existing file is either
// replaced whole or left as it was. Returns the system's description of a
// failure, or nothing on success.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace kestrelbay
