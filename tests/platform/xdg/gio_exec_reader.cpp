/*
 * Reads a desktop entry through GLib's own parsers, so a test can compare what GLib makes of it
 * with what was meant. The result carries two separate verdicts: whether GDesktopAppInfo takes the
 * file, and the argv its Exec value splits into, or an error text in place of argv.
 */
#include "gio_exec_reader.h"

#include <gio/gdesktopappinfo.h>

namespace kestrelbay::testing {
namespace {

// GIO replaces field codes before it splits the line; our entries hold
// none but "%%", which stands for a percent sign.
std::string expandFieldCodes(const std::string& line) {
    std::string expanded;
    // The second sign of a pair is skipped, so "%%u and %%%%" gives "%u and %%"; a single sign is
    // copied as it is.
    for (std::size_t i = 0; i < line.size(); ++i) {
        expanded += line[i];
        if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%')
            ++i;
    }
    return expanded;
}

} // namespace

GioExec readExecThroughGio(const std::string& desktopFile) {
    GioExec result;
    if (GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(desktopFile.c_str())) {
        result.acceptedAsAppInfo = true;
        g_object_unref(info);
    }

    GKeyFile* keyFile = g_key_file_new();
    GError* error = nullptr;
    gchar* exec = nullptr;
    if (g_key_file_load_from_file(keyFile, desktopFile.c_str(), G_KEY_FILE_NONE, &error))
        exec = g_key_file_get_string(keyFile, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, &error);
    g_key_file_free(keyFile);
    // Either failing call leaves exec null and error set, so the message can be read here.
    if (!exec) {
        result.error = error->message;
        g_error_free(error);
        return result;
    }
    const std::string expanded = expandFieldCodes(exec);
    g_free(exec);

    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(expanded.c_str(), &argc, &argv, &error)) {
        result.error = error->message;
        g_error_free(error);
        return result;
    }
    for (gint i = 0; i < argc; ++i)
        result.argv.emplace_back(argv[i]);
    g_strfreev(argv);
    return result;
}

} // namespace kestrelbay::testing
