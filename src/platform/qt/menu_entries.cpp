#include "menu_entries.h"

#include <QAction>

namespace kestrelbay {

QString shownText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            shown.append(text.at(i));
            continue;
        }
        // "&&" stands for one '&'; a lone '&' only marks the next letter.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
            shown.append(text.at(++i));
    }
    return shown;
}

QList<MenuEntry> MenuEntries::entries() {
    QList<MenuEntry> entries;
    if (!menu_)
        return entries;
    for (const QAction* action : menu_->actions()) {
        if (!action->isVisible())
            continue;
        MenuEntry entry;
        entry.id = idOf(action);
        entry.separator = action->isSeparator();
        if (!entry.separator) {
            entry.label = shownText(action->text());
            entry.enabled = action->isEnabled();
            entry.checkable = action->isCheckable();
            entry.checked = action->isCheckable() && action->isChecked();
        }
        entries.append(entry);
    }
    return entries;
}

QAction* MenuEntries::actionFor(uint id, QString& error) const {
    const QList<QAction*> actions = menu_ ? menu_->actions() : QList<QAction*>();
    for (QAction* action : actions) {
        const auto known = ids_.find(action);
        if (known == ids_.end() || known->second != id)
            continue;
        if (action->isSeparator())
            error = QStringLiteral("entry %1 is a separator").arg(id);
        else if (!action->isVisible())
            error = QStringLiteral("entry %1 is hidden").arg(id);
        else if (!action->isEnabled())
            error = QStringLiteral("entry %1 is disabled").arg(id);
        else
            return action;
        return nullptr;
    }
    error = QStringLiteral("no entry %1 in the menu").arg(id);
    return nullptr;
}

uint MenuEntries::idOf(const QAction* action) {
    const auto [known, added] = ids_.try_emplace(action, lastId_ + 1);
    if (added) {
        ++lastId_;
        // A new action may later be made at the same address: it must not inherit this id.
        QObject::connect(action, &QObject::destroyed, &guard_, [this, action] { ids_.erase(action); });
    }
    return known->second;
}

} // namespace kestrelbay
