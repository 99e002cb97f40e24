#include "platform/win32/win32_menu.h"

#include "platform/win32/win32_main_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;

class RecordingMenuEvents final : public MenuEvents {
  public:
    void menuOpened() override { heard.push_back("opened"); }
    void menuClosed() override { heard.push_back("closed"); }
    void chosen(Command command) override {
        heard.push_back("chosen");
        commands.push_back(command);
    }

    std::vector<std::string> heard;
    std::vector<Command> commands;
};

MenuEntry entry(std::string title, Command command = Command::None, char shortcut = 0) {
    MenuEntry made;
    made.title = std::move(title);
    made.command = command;
    made.shortcut = shortcut;
    return made;
}

MenuEntry separator() {
    MenuEntry made;
    made.separator = true;
    return made;
}

MenuEntry disabled(std::string title) {
    MenuEntry made = entry(std::move(title));
    made.enabled = false;
    return made;
}

MenuEntry checkable(std::string title, bool checked) {
    MenuEntry made = entry(std::move(title), Command::LaunchAtLogin);
    made.checkable = true;
    made.checked = checked;
    return made;
}

std::vector<std::size_t> everyIndex(const MenuModel& model) {
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < model.size(); ++i)
        all.push_back(i);
    return all;
}

// One item as Windows holds it.
struct Item {
    UINT id = 0;
    bool separator = false;
    std::wstring text;
    bool grayed = false;
    bool checked = false;

    friend bool operator==(const Item&, const Item&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Item& item) {
        out << "{id " << item.id << (item.separator ? ", separator" : "") << ", \"";
        for (const wchar_t c : item.text)
            out << (c == L'\t' ? std::string("\\t") : c < 128 ? std::string(1, static_cast<char>(c)) : "?");
        return out << "\"" << (item.grayed ? ", grayed" : "") << (item.checked ? ", checked" : "") << "}";
    }
};

std::vector<Item> itemsOf(HMENU menu) {
    std::vector<Item> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 256;
        EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) << "item " << i;
        Item item;
        item.id = info.wID;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.text = item.separator ? L"" : text;
        item.grayed = (info.fState & MFS_GRAYED) != 0;
        item.checked = (info.fState & MFS_CHECKED) != 0;
        items.push_back(item);
    }
    return items;
}

class Win32MenuTest : public ::testing::Test {
  protected:
    Win32MainLoop loop{GetModuleHandleW(nullptr)};
    RecordingMenuEvents events;
    std::unique_ptr<Win32Menu> menu = std::make_unique<Win32Menu>("Kestrelbay", events, loop);
};

TEST_F(Win32MenuTest, ShowsEachEntryAsAnItemWithItsIdTextAndState) {
    const MenuModel model{
        disabled("Kestrelbay — Focus Monitor"),
        separator(),
        entry("Show Events & Stats", Command::ShowEvents, 'E'),
        entry("Export…", Command::Export),
        checkable("Launch at Login", true),
        checkable("Launch at Login", false),
    };
    menu->showModel(model, everyIndex(model));
    EXPECT_EQ(itemsOf(menu->handle()), (std::vector<Item>{
                                           {1000, false, L"Kestrelbay \u2014 Focus Monitor", true, false},
                                           {1001, true, L"", false, false},
                                           {1002, false, L"Show Events && Stats\tCtrl+E", false, false},
                                           {1003, false, L"Export\u2026", false, false},
                                           {1004, false, L"Launch at Login", false, true},
                                           {1005, false, L"Launch at Login", false, false},
                                       }));
    EXPECT_EQ(menu->title(), "Kestrelbay");
}

TEST_F(Win32MenuTest, ChangesOnlyTheChangedItemsInPlace) {
    MenuModel model{disabled("0 events"), separator(), checkable("Launch at Login", false),
                    entry("Quit", Command::Quit, 'Q')};
    menu->showModel(model, everyIndex(model));
    const HMENU handle = menu->handle();

    model[0].title = "3 events";
    model[2].checked = true;
    // Told of the first change only: the other item must keep what it shows.
    menu->showModel(model, {0});
    EXPECT_EQ(menu->handle(), handle);
    std::vector<Item> items = itemsOf(handle);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, L"3 events");
    EXPECT_FALSE(items[2].checked);

    model[3].enabled = false;
    menu->showModel(model, {2, 3});
    items = itemsOf(handle);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[2].checked);
    EXPECT_EQ(items[3], (Item{1003, false, L"Quit\tCtrl+Q", true, false}));
}

TEST_F(Win32MenuTest, ACommandRunsItsEnabledEntryAsTheLatestModelHasIt) {
    MenuModel model{disabled("Kestrelbay"), separator(), entry("Show Events", Command::ShowEvents, 'E'),
                    entry("Quit", Command::Quit, 'Q')};
    menu->showModel(model, everyIndex(model));
    struct Case {
        UINT id;
        bool ours;
    };
    for (const Case& c : {Case{1000, true}, Case{1001, true}, Case{1002, true}, Case{999, false},
                          Case{1004, false}, Case{0, false}})
        EXPECT_EQ(menu->handleCommand(c.id), c.ours) << c.id;
    EXPECT_EQ(events.commands, (std::vector<Command>{Command::ShowEvents}));

    model[2].command = Command::Export;
    model[3].enabled = false;
    menu->showModel(model, {2, 3});
    EXPECT_TRUE(menu->handleCommand(1002));
    EXPECT_TRUE(menu->handleCommand(1003)) << "a disabled entry's id is still ours";
    EXPECT_TRUE(menu->handleShortcut('e'));
    EXPECT_TRUE(menu->handleShortcut('Q'));
    EXPECT_FALSE(menu->handleShortcut('Z'));
    EXPECT_EQ(events.commands, (std::vector<Command>{Command::ShowEvents, Command::Export, Command::Export}));
}

TEST_F(Win32MenuTest, AMenuBarsOpeningAndClosingAreReported) {
    menu->opened();
    menu->closed();
    EXPECT_EQ(events.heard, (std::vector<std::string>{"opened", "closed"}));
}

// The popup's own modal loop reads the keys this thread is given; posted to
// the owner window they reach it as typed keys would.
void press(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
}

TEST_F(Win32MenuTest, APopUpReportsItsOpeningClosingAndThenTheChoiceOfTheModelShownLast) {
    MenuModel model{entry("Show Events", Command::ShowEvents, 'E'), separator(),
                    entry("Quit", Command::Quit)};
    menu->showModel(model, everyIndex(model));
    std::vector<Item> whileOpen;
    // Inside the popup's loop: the model changes (the layer holds back its
    // rebuilds then, but one may still land), then the first entry is chosen.
    const std::unique_ptr<MainLoop::Timer> inside = loop.after(50ms, [&] {
        model[0].title = "Export";
        model[0].command = Command::Export;
        menu->showModel(model, {0});
        whileOpen = itemsOf(menu->handle());
        press(loop.window(), VK_DOWN);
        press(loop.window(), VK_RETURN);
    });
    const std::unique_ptr<MainLoop::Timer> watchdog = loop.after(20s, [] { EndMenu(); });
    menu->popUp(POINT{100, 100});
    EXPECT_EQ(events.heard, (std::vector<std::string>{"opened", "closed", "chosen"}));
    EXPECT_EQ(events.commands, (std::vector<Command>{Command::Export}));
    ASSERT_EQ(whileOpen.size(), 3u);
    EXPECT_EQ(whileOpen[0].text, L"Export\tCtrl+E");
}

TEST_F(Win32MenuTest, APopUpClosedWithoutAChoiceRunsNothing) {
    const MenuModel model{entry("Quit", Command::Quit)};
    menu->showModel(model, everyIndex(model));
    const std::unique_ptr<MainLoop::Timer> inside =
        loop.after(50ms, [&] { press(loop.window(), VK_ESCAPE); });
    const std::unique_ptr<MainLoop::Timer> watchdog = loop.after(20s, [] { EndMenu(); });
    menu->popUp(POINT{100, 100});
    EXPECT_EQ(events.heard, (std::vector<std::string>{"opened", "closed"}));
}

TEST_F(Win32MenuTest, AQuitWhileThePopUpIsOpenClosesItAndEndsTheLoop) {
    const MenuModel model{entry("Quit", Command::Quit)};
    menu->showModel(model, everyIndex(model));
    const std::unique_ptr<MainLoop::Timer> inside = loop.after(50ms, [&] { loop.quit(); });
    loop.post([&] { menu->popUp(POINT{100, 100}); });
    const std::unique_ptr<MainLoop::Timer> watchdog = loop.after(20s, [&] {
        ADD_FAILURE() << "still running after 20 s";
        EndMenu();
        loop.quit();
    });
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(events.heard, (std::vector<std::string>{"opened", "closed"}));
}

TEST_F(Win32MenuTest, AMenuDestroyedFromInsideItsOwnPopUpClosesIt) {
    const MenuModel model{entry("Quit", Command::Quit)};
    menu->showModel(model, everyIndex(model));
    const std::unique_ptr<MainLoop::Timer> inside = loop.after(50ms, [&] { menu.reset(); });
    const std::unique_ptr<MainLoop::Timer> watchdog = loop.after(20s, [] { EndMenu(); });
    menu->popUp(POINT{100, 100});
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(events.heard, (std::vector<std::string>{"opened"}));
}

} // namespace
} // namespace kestrelbay
