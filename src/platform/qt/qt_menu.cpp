#include "qt_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace kestrelbay {
namespace {

void show(QAction& action, const MenuEntry& entry) {
    // A single '&' would mark a mnemonic. Doubled, Qt shows one '&'; over
    // D-Bus Qt 6.4 sends "Show Events _& Stats", which hosts show the same way.
    action.setText(QString::fromStdString(entry.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    action.setEnabled(entry.enabled);
    action.setCheckable(entry.checkable);
    action.setChecked(entry.checked);
    // The letters are upper case, and Qt's keys of the letters are their ASCII codes.
    action.setShortcut(entry.shortcut ? QKeySequence(Qt::CTRL | static_cast<Qt::Key>(entry.shortcut))
                                      : QKeySequence());
    // Tray menus are context menus, where some styles hide shortcuts.
    action.setShortcutVisibleInContextMenu(true);
}

} // namespace

QtMenu::QtMenu(const std::string& title, MenuEvents& events)
    : events_(events), menu_(std::make_unique<QMenu>()) {
    menu_->setTitle(QString::fromStdString(title));
    menu_->setAccessibleName(QString::fromStdString(title));
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { events_.menuOpened(); });
    QObject::connect(menu_.get(), &QMenu::aboutToHide, menu_.get(), [this] { events_.menuClosed(); });
}

QtMenu::~QtMenu() = default;

void QtMenu::showModel(const MenuModel& model, const std::vector<std::size_t>& changed) {
    if (menu_->actions().isEmpty()) {
        // Made once: over D-Bus every item has an id, and a host shows the
        // menu from those ids, so replacing the items would close an open
        // menu and lose a click on an old id. Later models change texts and
        // states in place.
        for (std::size_t i = 0; i < model.size(); ++i) {
            if (model[i].separator) {
                menu_->addSeparator();
                continue;
            }
            QAction* action = menu_->addAction(QString());
            show(*action, model[i]);
            // The command is looked up when the entry is chosen, so a
            // model that changed what the entry does is obeyed.
            QObject::connect(action, &QAction::triggered, menu_.get(), [this, action, i] {
                if (i >= model_.size())
                    return;
                // Qt flips a checkable action itself before it says so; the
                // check shows the model's state, and a command that fails
                // to change it (Launch at Login) leaves nothing to undo.
                action->setChecked(model_[i].checked);
                events_.chosen(model_[i].command);
            });
        }
        model_ = model;
        return;
    }
    const QList<QAction*> actions = menu_->actions();
    for (const std::size_t i : changed) {
        if (i >= model.size() || i >= static_cast<std::size_t>(actions.size()))
            continue;
        if (!model[i].separator)
            show(*actions[static_cast<qsizetype>(i)], model[i]);
    }
    model_ = model;
}

} // namespace kestrelbay
