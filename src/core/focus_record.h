#pragma once

#include <string>

namespace kestrelbay {

// One focus event. Immutable: records are made once and only ever read.
struct FocusRecord {
    const double timestamp; // seconds since the Unix epoch, when the record was made
    const std::string appName;
    const std::string bundleID;
    const bool isQuickSwitch;
};

} // namespace kestrelbay
