#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kestrelbay {

// The [Desktop Entry] group of a desktop entry file, as plain keys and
// string values.
class DesktopEntryFile {
  public:
    // Reads the group from a file's bytes; other groups, comments and
    // localized keys are skipped. Nothing when the file has no such group.
    static std::optional<DesktopEntryFile> parse(const QByteArray& utf8);

    void set(const QString& key, const QString& value);
    std::optional<QString> value(const QString& key) const;
    // "true" and "1" are true, "false" and "0" false, anything else nothing.
    std::optional<bool> boolean(const QString& key) const;

    // The file's bytes, keys in the order they were set.
    QByteArray toUtf8() const;

  private:
    std::vector<std::pair<QString, QString>> entries_;
};

// The general escapes of string values: backslash, line breaks, tabs and
// a leading blank.
QString escapeDesktopValue(const QString& value);
QString unescapeDesktopValue(const QString& value);

} // namespace kestrelbay
