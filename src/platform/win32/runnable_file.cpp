#include "platform/win32/runnable_file.h"

#include <array>

namespace kestrelbay {
namespace {

// Run by the shell on any Windows, also where PATHEXT leaves them out.
constexpr std::array<std::string_view, 25> alwaysRun{
    ".exe", ".com", ".bat", ".cmd",       ".lnk",         ".url", ".scr", ".pif", ".hta",
    ".cpl", ".msc", ".msi", ".js",        ".jse",         ".vbs", ".vbe", ".wsf", ".wsh",
    ".ps1", ".reg", ".msp", ".appref-ms", ".application", ".jar", ".scf"};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII only: every extension that runs is ASCII, and a non-ASCII byte
// never equals one of its letters.
bool sameExtension(std::string_view left, std::string_view right) {
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (lower(left[i]) != lower(right[i]))
            return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool isRunnableFile(std::string_view fileName, std::string_view pathExt) {
    const std::size_t separator = fileName.find_last_of("\\/");
    if (separator != std::string_view::npos)
        fileName.remove_prefix(separator + 1);
    // "x.bat." and "x.bat " name x.bat to Windows.
    while (!fileName.empty() && (fileName.back() == '.' || fileName.back() == ' '))
        fileName.remove_suffix(1);
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = fileName.substr(dot);
    for (const std::string_view known : alwaysRun)
        if (sameExtension(extension, known))
            return true;
    while (!pathExt.empty()) {
        const std::size_t end = pathExt.find(';');
        const std::string_view listed = trimmed(pathExt.substr(0, end));
        if (!listed.empty() && sameExtension(extension, listed))
            return true;
        pathExt.remove_prefix(end == std::string_view::npos ? pathExt.size() : end + 1);
    }
    return false;
}

} // namespace kestrelbay
