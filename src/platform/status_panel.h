#pragma once

#include "platform/menu_model.h"

#include <functional>

namespace kestrelbay {

// A panel of the desktop's own that can show our item where no tray hosts
// it. It is given the menu as any menu view is, whether shown or not.
class StatusPanel : public MenuView {
  public:
    // Shows the item; clicks on its entries come to events. False when the panel cannot now.
    virtual bool show(MenuEvents& events) = 0;
    // Takes the item away (a tray host appeared).
    virtual void hide() = 0;
    // Called when the panel lost (false) or regained (true) the ability to show the item.
    std::function<void(bool)> availabilityChanged;
};

} // namespace kestrelbay
