#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrelbay {

// What choosing a menu entry asks for.
enum class Command { None, ShowEvents, RunTest, Export, About, LaunchAtLogin, Quit };

// One entry of the status item's menu, as every front end draws it.
struct MenuEntry {
    bool separator = false;
    std::string title; // UTF-8, as the user reads it: no mnemonic marks
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    // The letter of the shortcut with the platform's command modifier
    // (Ctrl on Linux and Windows), upper case; 0 for none.
    char shortcut = 0;
    Command command = Command::None;

    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

// The whole menu, top to bottom. Its length and the place of each entry
// never change, so a host may name an entry by its index.
using MenuModel = std::vector<MenuEntry>;

// What a menu reports back.
class MenuEvents {
  public:
    MenuEvents() = default;
    MenuEvents(const MenuEvents&) = delete;
    MenuEvents& operator=(const MenuEvents&) = delete;

    // The menu is shown to the user, and no longer. A command chosen in the
    // menu may be reported before or after the menu's closing; a rebuild in
    // between changes entries in place and so never loses the choice.
    virtual void menuOpened() = 0;
    virtual void menuClosed() = 0;
    // The user chose an enabled entry.
    virtual void chosen(Command command) = 0;

  protected:
    ~MenuEvents() = default;
};

// Something that draws the menu: a toolkit's menu, a desktop's panel.
class MenuView {
  public:
    MenuView() = default;
    MenuView(const MenuView&) = delete;
    MenuView& operator=(const MenuView&) = delete;
    virtual ~MenuView() = default;

    // The menu is now `model`; `changed` lists the indexes of the entries
    // that differ from the model given last time (every index the first
    // time). Nothing else changed, so a host can keep every other entry, and
    // an open menu, as it is.
    virtual void showModel(const MenuModel& model, const std::vector<std::size_t>& changed) = 0;
};

} // namespace kestrelbay
