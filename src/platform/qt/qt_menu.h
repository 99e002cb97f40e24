#pragma once

#include "platform/menu_model.h"

#include <memory>
#include <string>

class QMenu;

namespace kestrelbay {

// The menu as a QMenu, for the tray icon's context menu and the events
// window's menu bar alike.
class QtMenu final : public MenuView {
  public:
    QtMenu(const std::string& title, MenuEvents& events);
    ~QtMenu() override;

    void showModel(const MenuModel& model, const std::vector<std::size_t>& changed) override;

    QMenu& menu() const { return *menu_; }

  private:
    MenuEvents& events_;
    std::unique_ptr<QMenu> menu_;
    MenuModel model_; // what the menu shows now
};

} // namespace kestrelbay
