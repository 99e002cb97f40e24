// Desktop entry files of any bytes: reading never fails badly, and what was
// read is written back and read again as the same entry.
#include "fuzz_check.h"

#include "platform/xdg/desktop_entry_file.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace kestrelbay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Every string value survives the general escapes.
    const QString text = QString::fromUtf8(bytes);
    FUZZ_CHECK(unescapeDesktopValue(escapeDesktopValue(text)) == text);
    // An escaped value is one line, as a key=value line needs.
    FUZZ_CHECK(!escapeDesktopValue(text).contains(u'\n') && !escapeDesktopValue(text).contains(u'\r'));

    const std::optional<DesktopEntryFile> entry = DesktopEntryFile::parse(bytes);
    if (!entry)
        return 0;
    const QByteArray written = entry->toUtf8();
    const std::optional<DesktopEntryFile> reread = DesktopEntryFile::parse(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->toUtf8() == written);
    for (const QString& key : {QStringLiteral("Exec"), QStringLiteral("Name"), QStringLiteral("Hidden"),
                               QStringLiteral("Type"), QStringLiteral("X-GNOME-Autostart-enabled")}) {
        FUZZ_CHECK(reread->value(key) == entry->value(key));
        FUZZ_CHECK(reread->boolean(key) == entry->boolean(key));
    }
    return 0;
}
