#include "platform/win32/run_key_entry.h"

#include "platform/utf16_text.h"
#include "platform/win32/ascii_case.h"

namespace kestrelbay {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool endsExe(std::string_view text, std::size_t end) {
    constexpr std::string_view suffix = ".exe";
    return end >= suffix.size() && end <= text.size() &&
           equalsIgnoringAsciiCase(text.substr(end - suffix.size(), suffix.size()), suffix);
}

bool isAbsoluteWindowsPath(std::string_view path) {
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool unc = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    return drive || unc;
}

} // namespace

RunValue runValueFor(std::string_view executable) {
    const std::string shown(executable);
    if (!isAbsoluteWindowsPath(executable))
        return {{}, "\"" + shown + "\" is not a full path, so Windows could not start it when you sign in."};
    // Windows forbids quotes in file names; one here would end the quoted
    // path early and turn the rest into arguments.
    if (executable.find('"') != std::string_view::npos)
        return {{}, "\"" + shown + "\" contains a quotation mark, which a Windows path cannot hold."};
    if (utf16FromUtf8(executable).size() > maxRunPathLength)
        return {{},
                shown + ": the path is longer than " + std::to_string(maxRunPathLength) +
                    " characters, too long for Windows to start Kestrelbay from it when you sign in. Move "
                    "Kestrelbay to a shorter folder."};
    return {"\"" + shown + "\"", {}};
}

std::string programOfRunValue(std::string_view data) {
    while (!data.empty() && isBlank(data.front()))
        data.remove_prefix(1);
    if (data.empty())
        return {};
    if (data.front() == '"') {
        data.remove_prefix(1);
        return std::string(data.substr(0, data.find('"')));
    }
    for (std::size_t end = 0; end <= data.size(); ++end) {
        const bool wordEnds = end == data.size() || isBlank(data[end]);
        if (wordEnds && endsExe(data, end))
            return std::string(data.substr(0, end));
    }
    std::size_t end = 0;
    while (end < data.size() && !isBlank(data[end]))
        ++end;
    return std::string(data.substr(0, end));
}

bool startupDisabledByUser(const std::vector<unsigned char>& approvedData) {
    constexpr std::size_t explorersSize = 12;
    return approvedData.size() >= explorersSize && (approvedData.front() & 1) != 0;
}

LoginItemStatus loginItemStatus(const std::optional<std::string>& runData, bool disabledByUser,
                                bool programExists) {
    if (!runData)
        return LoginItemStatus::NotRegistered;
    if (disabledByUser)
        return LoginItemStatus::RequiresApproval;
    if (programOfRunValue(*runData).empty() || !programExists)
        return LoginItemStatus::NotFound;
    return LoginItemStatus::Enabled;
}

} // namespace kestrelbay
