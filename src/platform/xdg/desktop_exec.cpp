#include "desktop_exec.h"

#include <algorithm>

namespace kestrelbay {
namespace {

bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Inside double quotes only these four keep a backslash in front.
bool isEscapedInQuotes(QChar c) {
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

QString quoteArgument(const QString& argument) {
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved);
    QString quoted;
    if (needsQuotes)
        quoted += u'"';
    for (QChar c : argument) {
        if (needsQuotes && isEscapedInQuotes(c))
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    if (needsQuotes)
        quoted += u'"';
    return quoted;
}

// Field codes stand for files and URLs the launcher would pass; an entry
// that starts the utility has none, so they expand to nothing here.
QString expandFieldCodes(const QString& argument) {
    QString expanded;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] != u'%') {
            expanded += argument[i];
            continue;
        }
        if (i + 1 < argument.size() && argument[i + 1] == u'%')
            expanded += u'%';
        ++i;
    }
    return expanded;
}

} // namespace

QString execLine(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted.append(quoteArgument(argument));
    return quoted.join(u' ');
}

std::optional<QStringList> splitExecLine(const QString& line) {
    QStringList arguments;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] == u' ' || line[i] == u'\t') {
            ++i;
            continue;
        }
        QString argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
            const QChar c = line[i++];
            if (c == u'"') {
                quoted = !quoted;
            } else if (quoted && c == u'\\' && i < line.size() && isEscapedInQuotes(line[i])) {
                argument += line[i++];
            } else {
                argument += c;
            }
        }
        if (quoted)
            return std::nullopt;
        const QString expanded = expandFieldCodes(argument);
        // A field code on its own stands for a whole argument, which then goes.
        if (expanded.isEmpty() && !argument.isEmpty())
            continue;
        arguments.append(expanded);
    }
    return arguments;
}

} // namespace kestrelbay
