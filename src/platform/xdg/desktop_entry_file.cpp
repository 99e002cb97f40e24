#include "desktop_entry_file.h"

#include <algorithm>
#include <array>

#include <QList>
#include <QStringView>

namespace kestrelbay {
namespace {

const QString mainGroup = QStringLiteral("Desktop Entry");

// The escapes of desktop entry string values, each a character and the letter
// that follows the backslash. A blank is escaped only at the start of a value.
struct Escape {
    char16_t plain;
    char16_t code;
};
constexpr std::array<Escape, 5> escapes{
    {{u'\\', u'\\'}, {u'\n', u'n'}, {u'\t', u't'}, {u'\r', u'r'}, {u' ', u's'}}};

// GLib's reader skips ASCII blanks around keys and before comments and
// groups, and nothing else; doing the same keeps an indented "#Hidden=true"
// a comment here too.
bool isAsciiSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

QStringView trimmedAscii(QStringView text) {
    while (!text.isEmpty() && isAsciiSpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isAsciiSpace(text.back()))
        text.chop(1);
    return text;
}

} // namespace

QString escapeDesktopValue(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const auto escape = std::find_if(escapes.begin(), escapes.end(), [&](const Escape& e) {
            return e.plain == c.unicode() && (c != u' ' || i == 0);
        });
        if (escape == escapes.end()) {
            escaped += c;
            continue;
        }
        escaped += u'\\';
        escaped += QChar(escape->code);
    }
    return escaped;
}

QString unescapeDesktopValue(const QString& value) {
    QString plain;
    plain.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        const QChar code = value[++i];
        const auto escape = std::find_if(escapes.begin(), escapes.end(),
                                         [&](const Escape& e) { return e.code == code.unicode(); });
        if (escape != escapes.end()) {
            plain += QChar(escape->plain);
        } else {
            // Escapes of list separators belong to list values; keep them.
            plain += u'\\';
            plain += code;
        }
    }
    return plain;
}

std::optional<DesktopEntryFile> DesktopEntryFile::parse(const QByteArray& utf8) {
    std::optional<DesktopEntryFile> entry;
    bool inMainGroup = false;
    const QString text = QString::fromUtf8(utf8);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        while (!line.isEmpty() && isAsciiSpace(line.front()))
            line = line.mid(1);
        if (trimmedAscii(line).isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = trimmedAscii(line) == QString(u'[' + mainGroup + u']');
            if (inMainGroup && !entry)
                entry.emplace();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = trimmedAscii(line.left(equals)).toString();
        if (key.contains(u'['))
            continue;
        QStringView raw = line.mid(equals + 1);
        while (raw.startsWith(u' ') || raw.startsWith(u'\t'))
            raw = raw.mid(1);
        // The first occurrence of a key counts, as in GLib's reader.
        if (!entry->value(key))
            entry->entries_.emplace_back(key, unescapeDesktopValue(raw.toString()));
    }
    return entry;
}

void DesktopEntryFile::set(const QString& key, const QString& value) {
    for (auto& [existing, stored] : entries_) {
        if (existing == key) {
            stored = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

std::optional<QString> DesktopEntryFile::value(const QString& key) const {
    for (const auto& [existing, stored] : entries_)
        if (existing == key)
            return stored;
    return std::nullopt;
}

std::optional<bool> DesktopEntryFile::boolean(const QString& key) const {
    const std::optional<QString> text = value(key);
    if (text == QStringLiteral("true") || text == QStringLiteral("1"))
        return true;
    if (text == QStringLiteral("false") || text == QStringLiteral("0"))
        return false;
    return std::nullopt;
}

QByteArray DesktopEntryFile::toUtf8() const {
    QString text = u'[' + mainGroup + QStringLiteral("]\n");
    for (const auto& [key, value] : entries_)
        text += key + u'=' + escapeDesktopValue(value) + u'\n';
    return text.toUtf8();
}

} // namespace kestrelbay
