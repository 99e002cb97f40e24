#pragma once

#include <functional>

class QMenu;

namespace kestrelbay {

// A panel of the desktop's own that can show our item where no tray hosts it.
class StatusPanel {
  public:
    virtual ~StatusPanel() = default;
    // Shows the item for this menu (its actions are triggered on a click); false when the panel cannot now.
    virtual bool show(QMenu& menu) = 0;
    // Takes the item away (a tray host appeared).
    virtual void hide() = 0;
    // Called when the panel lost (false) or regained (true) the ability to show the item.
    std::function<void(bool)> availabilityChanged;
};

} // namespace kestrelbay
