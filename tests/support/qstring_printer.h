#pragma once

#include <QString>

#include <ostream>

// Lets GoogleTest print QStrings (and optionals and lists of them) as text
// in failure messages instead of as raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
