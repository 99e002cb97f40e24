#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// Appends text as a JSON string, quotes included. Any bytes are accepted:
// invalid UTF-8 becomes U+FFFD, every control character and the line
// separators U+2028 and U+2029 are escaped, so the result is one valid JSON
// value on one line.
void appendJsonString(std::string& out, std::string_view text);

} // namespace kestrelbay
