#pragma once

#include "platform/menu_model.h"

#include <windows.h>

#include <memory>
#include <string>

namespace kestrelbay {

class Win32MainLoop;

// The menu as one Win32 popup menu, for the tray icon and the events
// window's menu bar alike. The entry at index i has the command id
// firstCommand + i; entries are changed in place, so the handle and an
// open menu stay as they are.
class Win32Menu final : public MenuView {
  public:
    static constexpr UINT firstCommand = 1000;

    // The loop's window owns the menu while it is tracked; it must outlive the menu.
    Win32Menu(const std::string& title, MenuEvents& events, Win32MainLoop& loop);
    ~Win32Menu() override;

    void showModel(const MenuModel& model, const std::vector<std::size_t>& changed) override;

    HMENU handle() const { return menu_; }
    // The title a menu bar shows for this menu.
    const std::string& title() const { return title_; }

    // Shows the menu at `anchor` (screen coordinates) and returns once it
    // closed, after running the entry the user chose.
    void popUp(POINT anchor);
    // Runs the entry with this command id if it is enabled. True when the id
    // is one of this menu's, whether or not it ran: a window's WM_COMMAND
    // for it is handled either way.
    bool handleCommand(UINT id);
    // Runs the entry whose shortcut is Ctrl+`letter` if it is enabled. True
    // when an entry has that shortcut, whether or not it ran.
    bool handleShortcut(char letter);
    // For a menu bar that shows this menu: WM_INITMENUPOPUP and WM_UNINITMENUPOPUP.
    void opened();
    void closed();

  private:
    void run(std::size_t index);

    std::string title_;
    MenuEvents& events_;
    Win32MainLoop& loop_;
    HMENU menu_;
    MenuModel model_; // what the menu shows now
    bool tracking_ = false;
    // Lets popUp() know, when the menu's modal loop returns, that a call
    // made inside it destroyed this menu.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace kestrelbay
