#pragma once

#include "platform/status_panel.h"

#include <vector>

namespace kestrelbay::testing {

// A desktop panel that shows our item whenever it is able to, and keeps
// every model it is given, shown or not.
class FakeStatusPanel final : public StatusPanel {
  public:
    void showModel(const MenuModel& model, const std::vector<std::size_t>& changed) override {
        models.push_back(model);
        changes.push_back(changed);
    }
    bool show(MenuEvents& events) override {
        ++showCalls;
        shownTo = able ? &events : nullptr;
        return able;
    }
    void hide() override {
        ++hideCalls;
        shownTo = nullptr;
    }
    // The panel loses or regains the ability to show the item, and says so.
    void setAble(bool nowAble) {
        able = nowAble;
        if (!able)
            shownTo = nullptr;
        if (availabilityChanged)
            availabilityChanged(able);
    }
    bool showing() const { return shownTo != nullptr; }
    MenuModel current() const { return models.empty() ? MenuModel{} : models.back(); }

    bool able = true;
    MenuEvents* shownTo = nullptr;
    std::vector<MenuModel> models;
    std::vector<std::vector<std::size_t>> changes;
    int showCalls = 0;
    int hideCalls = 0;
};

} // namespace kestrelbay::testing
