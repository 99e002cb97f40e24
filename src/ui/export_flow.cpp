#include "export_flow.h"

#include "platform/utf16_text.h"
#include "ui/texts.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace kestrelbay {
namespace {

struct EntryTexts {
    const char* emptyStore;
    const char* successClosing;
};

EntryTexts textsFor(ExportEntry entry) {
    if (entry == ExportEntry::Menu)
        return {texts::noEventsFromMenu, texts::exportedFromMenu};
    return {texts::noEventsFromWindow, texts::exportedFromWindow};
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Every record adds characters after the header, so a text no longer than the
// bare header holds no record.
bool holdsNoRecords(std::string_view csv) {
    while (!csv.empty() && isBlank(csv.front()))
        csv.remove_prefix(1);
    while (!csv.empty() && isBlank(csv.back()))
        csv.remove_suffix(1);
    return csv.size() <= csvHeader.size();
}

int runAlert(ModalDialogs& dialogs, std::string message, std::string informative, AlertStyle style,
             std::vector<std::string> buttons) {
    Alert alert;
    alert.messageText = std::move(message);
    alert.informativeText = std::move(informative);
    alert.style = style;
    alert.buttons = std::move(buttons);
    return dialogs.runAlert(std::move(alert));
}

// Where the file goes: the location as the user confirmed it, made absolute
// against the working folder when a dialog gave a relative one.
std::filesystem::path absoluteLocation(const std::filesystem::path& chosen) {
    std::error_code failed;
    std::filesystem::path absolute = std::filesystem::absolute(chosen, failed);
    return failed ? chosen : absolute.lexically_normal();
}

void exportText(const std::string& csv, ExportEntry entry, const ExportServices& services) {
    const EntryTexts entryTexts = textsFor(entry);
    if (holdsNoRecords(csv)) {
        runAlert(services.dialogs, texts::noEventsMessage, entryTexts.emptyStore, AlertStyle::Informational,
                 {texts::ok});
        return;
    }

    SavePanelRequest request;
    request.title = texts::savePanelTitle;
    request.proposedName = proposedFileName(services.dates, services.clock.now());
    request.nameFilter = texts::csvFilter;
    request.defaultSuffix = texts::csvSuffix;
    const SavePanelResult chosen = services.dialogs.runSavePanel(request);
    if (!chosen.confirmed || !chosen.path || chosen.path->empty())
        return;

    const std::filesystem::path path = absoluteLocation(*chosen.path);
    if (const auto failure = services.fileWriter.writeAtomically(path, csv)) {
        runAlert(services.dialogs, texts::exportFailedMessage, texts::exportFailedDetails + *failure,
                 AlertStyle::Critical, {texts::ok});
        return;
    }

    const int pressed = runAlert(services.dialogs, texts::exportedMessage,
                                 texts::exportedDetails + pathText(path) + entryTexts.successClosing,
                                 AlertStyle::Informational, {texts::openFile, texts::close});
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

std::string proposedFileName(const DateFormatting& dates, double now) {
    // A "/" would read as a folder; every other character of the locale's
    // date (dots, blanks) is fine in a file name and stays.
    std::string date = dates.create(DateStyle::Short, DateStyle::None)->format(now);
    std::replace(date.begin(), date.end(), '/', '-');
    return texts::proposedNameStart + date + texts::proposedNameEnd;
}

std::string pathText(const std::filesystem::path& path) {
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
        // A Windows path is UTF-16 and may hold an unpaired surrogate, which
        // the standard conversion refuses with an exception after the file
        // is written; such a unit is shown as U+FFFD instead.
        const auto& native = path.native();
        std::u16string units(native.begin(), native.end());
        return utf8FromUtf16(units);
    } else {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }
}

} // namespace kestrelbay
