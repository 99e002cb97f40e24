#pragma once

#include "platform/menu_model.h"

#include <QList>
#include <QString>

namespace kestrelbay {

// One entry of a menu as another process draws it.
struct ExportedEntry {
    uint id = 0;
    bool separator = false;
    QString label; // as the user reads it
    bool enabled = true;
    bool checkable = false;
    bool checked = false;

    bool operator==(const ExportedEntry&) const = default;
};

// The entries of a menu, each under an id of its own: its place in the menu,
// counted from 1. A menu's entries never move, so an id names the same entry
// for as long as the menu lives, and a click that arrives after the menu
// changed runs the entry the user saw, or nothing.
QList<ExportedEntry> exportedEntries(const MenuModel& model);

// The entry a click on id may run: one of the menu's, enabled and no
// separator. Nothing, and why in error, otherwise.
const MenuEntry* clickableEntry(const MenuModel& model, uint id, QString& error);

} // namespace kestrelbay
