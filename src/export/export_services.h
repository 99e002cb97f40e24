#pragma once

#include "platform/clock.h"
#include "platform/date_formatting.h"
#include "platform/dialogs.h"
#include "platform/file_opener.h"

namespace kestrelbay {

// The desktop services an export talks to. Each must outlive the export.
struct ExportServices {
    Dialogs& dialogs;
    FileOpener& fileOpener;
    const DateFormatting& dates;
    const Clock& clock;
};

} // namespace kestrelbay
