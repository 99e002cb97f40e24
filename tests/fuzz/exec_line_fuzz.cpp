// Argument lists of any text: the Exec line written for them reads back as
// the same list, through our reader, through an autostart file, and through
// GLib's shell parser, which is how GIO splits Exec before expanding field codes.
#include "fuzz_check.h"

#include "platform/xdg/desktop_entry_file.h"
#include "platform/xdg/desktop_exec.h"

#include <cstddef>
#include <cstdint>
#include <glib.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

using namespace kestrelbay;

namespace {

// GLib's reading of an Exec line, with "%%" turned back into "%" as GIO does.
std::optional<QStringList> glibArguments(const QString& line) {
    gint argc = 0;
    gchar** argv = nullptr;
    GError* error = nullptr;
    const QByteArray utf8 = line.toUtf8();
    if (!g_shell_parse_argv(utf8.constData(), &argc, &argv, &error)) {
        g_error_free(error);
        return std::nullopt;
    }
    QStringList arguments;
    for (gint i = 0; i < argc; ++i)
        arguments.append(QString::fromUtf8(argv[i]).replace(QStringLiteral("%%"), QStringLiteral("%")));
    g_strfreev(argv);
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Any line at all is split without harm.
    splitExecLine(QString::fromUtf8(bytes));

    // NUL separates the arguments: a C argument list cannot hold one anyway.
    QStringList arguments;
    for (const QByteArray& part : bytes.split('\0'))
        arguments.append(QString::fromUtf8(part));
    const QString line = execLine(arguments);

    FUZZ_CHECK(splitExecLine(line) == arguments);

    DesktopEntryFile entry;
    entry.set(QStringLiteral("Exec"), line);
    const std::optional<DesktopEntryFile> reread = DesktopEntryFile::parse(entry.toUtf8());
    FUZZ_CHECK(reread && reread->value(QStringLiteral("Exec")) == line);

    FUZZ_CHECK(glibArguments(line) == arguments);
    return 0;
}
