#pragma once

#include "platform/running_application.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelbay {

// What could be read of a process. Every text is the other program's own and
// untrusted: the version strings and the AppUserModelID as Windows gives them
// (UTF-16), the image path already in UTF-8, as the reader needed it to find
// the version resource. A process that could not be opened leaves all absent.
struct ProcessFacts {
    std::optional<std::int64_t> processId;
    std::optional<std::string> imagePath;
    std::optional<std::u16string> fileDescription;
    std::optional<std::u16string> productName;
    std::optional<std::u16string> appUserModelId;
};

// The application a process stands for. Its name is what Explorer and Task
// Manager show: the version resource's FileDescription, then its ProductName,
// then the file name without ".exe". Its identifier is a packaged app's
// AppUserModelID, else the full path, which is how Windows itself tells
// unpackaged applications apart.
RunningApplication nameApplication(const ProcessFacts& facts);

// Another program's UTF-16 text up to its first NUL, without the white space
// around it, converted and cleaned; nothing when no more than blanks is left.
std::optional<std::string> programText(std::u16string_view text);

// The last part of a Windows path, after its last '\' or '/'.
std::string_view imageFileName(std::string_view path);

} // namespace kestrelbay
