#pragma once

#include "core/simple_focus_monitor.h"
#include "platform/clock.h"
#include "platform/date_formatting.h"
#include "platform/file_opener.h"
#include "platform/file_writer.h"
#include "ui/modal_dialogs.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kestrelbay {

// The services an export talks to. Each must outlive the export.
struct ExportServices {
    ModalDialogs& dialogs;
    FileOpener& fileOpener;
    FileWriter& fileWriter;
    const DateFormatting& dates;
    const Clock& clock;
};

// Where an export was started. The two differ only in the informative text of
// the empty-store alert and the closing sentence of the success alert.
enum class ExportEntry { Menu, Window };

// Saves the store as a CSV file at a location the user picks, and reports the
// outcome in alerts; the success alert offers to open the file. The CSV text
// is taken once, before the save panel opens.
void performExport(const SimpleFocusMonitor& monitor, ExportEntry entry, const ExportServices& services);

// The same for a caller that does not own the monitor: when the monitor is
// gone, the export ends at once with nothing shown.
void performExport(const std::weak_ptr<const SimpleFocusMonitor>& monitor, ExportEntry entry,
                   const ExportServices& services);

// The name the save panel proposes: "Kestrelbay-Events-", the short date of
// `now` in the user's locale with every "/" made "-", then ".csv".
std::string proposedFileName(const DateFormatting& dates, double now);

// A path as UTF-8 text.
std::string pathText(const std::filesystem::path& path);

} // namespace kestrelbay
