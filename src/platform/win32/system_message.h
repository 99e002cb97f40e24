#pragma once

#include <string>

namespace kestrelbay {

// Windows' own description of an error code (GetLastError, LSTATUS or an
// HRESULT), in UTF-8 without the trailing line break; "Windows error N"
// when the system has no text for it.
std::string systemMessage(unsigned long error);

} // namespace kestrelbay
