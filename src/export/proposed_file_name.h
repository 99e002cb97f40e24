#pragma once

#include "platform/date_formatting.h"

#include <QString>

namespace kestrelbay {

// The name the save panel proposes: "Kestrelbay-Events-", the short date of
// `now` in the user's locale with every "/" made "-", then ".csv".
QString proposedFileName(const DateFormatting& dates, double now);

} // namespace kestrelbay
