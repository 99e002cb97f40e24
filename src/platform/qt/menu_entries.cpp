#include "menu_entries.h"

namespace kestrelbay {

QList<ExportedEntry> exportedEntries(const MenuModel& model) {
    QList<ExportedEntry> entries;
    for (std::size_t i = 0; i < model.size(); ++i) {
        const MenuEntry& entry = model[i];
        ExportedEntry exported;
        exported.id = static_cast<uint>(i + 1);
        exported.separator = entry.separator;
        if (!entry.separator) {
            exported.label = QString::fromStdString(entry.title);
            exported.enabled = entry.enabled;
            exported.checkable = entry.checkable;
            exported.checked = entry.checkable && entry.checked;
        }
        entries.append(exported);
    }
    return entries;
}

const MenuEntry* clickableEntry(const MenuModel& model, uint id, QString& error) {
    if (id == 0 || id > model.size()) {
        error = QStringLiteral("no entry %1 in the menu").arg(id);
        return nullptr;
    }
    const MenuEntry& entry = model[id - 1];
    if (entry.separator)
        error = QStringLiteral("entry %1 is a separator").arg(id);
    else if (!entry.enabled)
        error = QStringLiteral("entry %1 is disabled").arg(id);
    else
        return &entry;
    return nullptr;
}

} // namespace kestrelbay
