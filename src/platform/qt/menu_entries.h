#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <unordered_map>

class QAction;

namespace kestrelbay {

// One entry of a menu as another process draws it.
struct MenuEntry {
    uint id = 0;
    bool separator = false;
    QString label; // as the user reads it: "&&" is one '&', a single '&' (a mnemonic mark) is dropped
    bool enabled = true;
    bool checkable = false;
    bool checked = false;

    bool operator==(const MenuEntry&) const = default;
};

// The text of an action as shown, without its mnemonic marks.
QString shownText(const QString& text);

// Describes the visible actions of one menu, each under an id that stays its
// own for as long as the action lives and is never given to another, so that
// a click that arrives after the menu changed runs the entry the user saw, or
// nothing. Only reads the menu; a menu that is gone has no entries.
class MenuEntries {
  public:
    explicit MenuEntries(QMenu& menu) : menu_(&menu) {}
    MenuEntries(const MenuEntries&) = delete;
    MenuEntries& operator=(const MenuEntries&) = delete;

    QList<MenuEntry> entries();
    // The action a click on id may trigger: one of the menu's now, visible,
    // enabled and no separator. Nothing, and why in error, otherwise.
    QAction* actionFor(uint id, QString& error) const;

  private:
    uint idOf(const QAction* action);

    QPointer<QMenu> menu_;
    std::unordered_map<const QAction*, uint> ids_;
    uint lastId_ = 0;
    QObject guard_; // ends the watch on the actions' lives with this
};

} // namespace kestrelbay
