#pragma once

#include "platform/front_end.h"
#include "platform/menu_model.h"

#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// Events receivers that write down what the views report, in order.
struct RecordingMenuEvents final : MenuEvents {
    std::vector<std::string> calls; // "opened", "closed", "chose <n>"
    void menuOpened() override { calls.push_back("opened"); }
    void menuClosed() override { calls.push_back("closed"); }
    void chosen(Command command) override {
        calls.push_back("chose " + std::to_string(static_cast<int>(command)));
    }
};

struct RecordingStatusItemEvents final : StatusItemEvents {
    int primaryClicks = 0;
    void primaryClicked() override { ++primaryClicks; }
};

struct RecordingWindowEvents final : EventsWindowEvents {
    std::vector<std::string> calls;
    void testFocusSteal() override { calls.push_back("steal"); }
    void clearEvents() override { calls.push_back("clear"); }
    void exportCSV() override { calls.push_back("export"); }
    void windowClosed() override { calls.push_back("closed"); }
};

inline const EventsWindowTexts eventsWindowTexts{
    "Kestrelbay - Focus Monitor",
    {"\U0001F9EA Test Focus Steal", "\U0001F5D1 Clear Events", "\U0001F4E4 Export CSV"}};

// Whether a top-level window stands in the middle of its screen. The window
// frame is unknown until the window is shown, so it may tip the balance by
// its own thickness.
inline bool centredOnScreen(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QPoint off = frame.center() - window.screen()->availableGeometry().center();
    return std::abs(off.x()) <= frame.width() - window.width() + 1 &&
           std::abs(off.y()) <= frame.height() - window.height() + 1;
}

} // namespace kestrelbay::testing
