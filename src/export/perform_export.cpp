#include "perform_export.h"

#include "export/atomic_write.h"
#include "export/proposed_file_name.h"

#include <QFileInfo>

#include <string>

namespace kestrelbay {
namespace {

struct EntryTexts {
    QString emptyStore;
    QString successClosing;
};

EntryTexts textsFor(ExportEntry entry) {
    if (entry == ExportEntry::Menu)
        return {QStringLiteral("There are no focus events recorded yet.\n\n"
                               "Use Kestrelbay for a while, then try exporting again."),
                QStringLiteral("\n\nYou can open this file in Excel, Numbers, or any text editor.")};
    return {QStringLiteral("There are no focus events recorded yet. "
                           "Use Kestrelbay for a while, then try exporting again."),
            QStringLiteral("\n\nOpen in Excel, Numbers, or any spreadsheet app.")};
}

// Every record adds characters after the header, so a text no longer than the
// bare header holds no record.
bool holdsNoRecords(const QString& csv) {
    return csv.trimmed().size() <= static_cast<qsizetype>(csvHeader.size());
}

int runAlert(Dialogs& dialogs, const QString& message, const QString& informative, AlertStyle style,
             const QStringList& buttons) {
    Alert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.style = style;
    alert.buttons = buttons;
    return dialogs.runAlert(alert);
}

void exportText(const std::string& csvText, ExportEntry entry, const ExportServices& services) {
    const EntryTexts texts = textsFor(entry);
    const QString csv = QString::fromStdString(csvText);
    if (holdsNoRecords(csv)) {
        runAlert(services.dialogs, QStringLiteral("No Events to Export"), texts.emptyStore,
                 AlertStyle::Informational, {QStringLiteral("OK")});
        return;
    }

    SavePanelRequest request;
    request.title = QStringLiteral("Export Focus Events");
    request.proposedName = proposedFileName(services.dates, services.clock.now());
    request.nameFilter = QStringLiteral("CSV files (*.csv)");
    const SavePanelResult chosen = services.dialogs.runSavePanel(request);
    if (!chosen.confirmed || !chosen.path || chosen.path->isEmpty())
        return;

    const QString path = QFileInfo(*chosen.path).absoluteFilePath();
    if (const auto failure = writeFileAtomically(path, csv.toUtf8())) {
        runAlert(services.dialogs, QStringLiteral("Export Failed"),
                 QStringLiteral("Could not save the file:\n") + *failure, AlertStyle::Critical,
                 {QStringLiteral("OK")});
        return;
    }

    const int pressed =
        runAlert(services.dialogs, QStringLiteral("Export Successful"),
                 QStringLiteral("Focus events exported to:\n") + path + texts.successClosing,
                 AlertStyle::Informational, {QStringLiteral("Open File"), QStringLiteral("Close")});
    if (pressed == Dialogs::firstButton)
        services.fileOpener.openFile(path);
}

} // namespace

void performExport(const SimpleFocusMonitor& monitor, ExportEntry entry, const ExportServices& services) {
    exportText(monitor.csvString(), entry, services);
}

void performExport(const std::weak_ptr<const SimpleFocusMonitor>& monitor, ExportEntry entry,
                   const ExportServices& services) {
    std::string csv;
    {
        // Held only while the text is built: the export must not keep a
        // monitor alive through its modal dialogs.
        const auto held = monitor.lock();
        if (!held)
            return;
        csv = held->csvString();
    }
    exportText(csv, entry, services);
}

} // namespace kestrelbay
