#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrelbay {

// The argument list of an Exec key, quoted as freedesktop.org desktop entries
// quote it. Both work on the value after (or before) the general string
// escapes of desktop entries, which desktop_entry_file.h handles.

// Quotes arguments that need it and writes literal percent signs as "%%".
QString execLine(const QStringList& arguments);

// Splits an Exec value back into arguments: undoes the quoting, turns "%%"
// into "%" and drops field codes. Nothing when a quote is left open.
std::optional<QStringList> splitExecLine(const QString& line);

} // namespace kestrelbay
