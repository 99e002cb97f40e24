#pragma once

#include "core/simple_focus_monitor.h"
#include "export/export_services.h"

#include <memory>

namespace kestrelbay {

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

} // namespace kestrelbay
