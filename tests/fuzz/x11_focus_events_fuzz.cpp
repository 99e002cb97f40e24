// Any sequence of X11 focus facts, as a server, a window manager and the
// clients that set their own properties could produce them, through the
// tracker of the X11 source: no crash, and after every step the windows
// delivered and the questions asked of the server (each a round trip) are
// exactly those a plain model of the rules gives.
#include "fuzz_check.h"
#include "fuzz_input.h"

#include "platform/x11/x11_focus_tracker.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace kestrelbay;

namespace {

using Tracker = X11FocusTracker;
using Window = Tracker::Window;

// A mode or detail, mostly one the protocol defines, now and then any byte.
template <class Enum> Enum takeEnum(fuzz::FuzzInput& input, std::uint8_t defined) {
    const auto raw = input.take<std::uint8_t>();
    return static_cast<Enum>(raw < 224 ? raw % defined : raw);
}

// The rules kept the simplest way: which windows are clients, which have
// reported focus, whether the property changed since its last read.
struct Model {
    std::set<Window> clients;
    std::set<Window> reportsFocus;
    std::set<Window> withWmState;
    bool managerRunning = true;
    bool stale = false;
    std::vector<Window> delivered;
    std::vector<std::string> asked;

    bool askManager() {
        asked.push_back("manager");
        return managerRunning;
    }

    void focusIn(const Tracker::FocusIn& event) {
        const auto mode = static_cast<int>(event.mode);
        const auto detail = static_cast<int>(event.detail);
        // Normal or while grabbed; ancestor, virtual, inferior, nonlinear or nonlinear virtual.
        if ((mode != 0 && mode != 3) || detail > 4 || event.window == Tracker::noWindow)
            return;
        if (!clients.contains(event.window)) {
            if (detail == 1 || detail == 4)
                return;
            asked.push_back("wmstate " + std::to_string(event.window));
            if (!withWmState.contains(event.window))
                return;
            clients.insert(event.window);
        }
        reportsFocus.insert(event.window);
        delivered.push_back(event.window);
    }

    void read(Window active) {
        if (!stale)
            return;
        stale = false;
        if (active == Tracker::noWindow || !askManager())
            return;
        clients.insert(active);
        if (!reportsFocus.contains(active))
            delivered.push_back(active);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    Model model;
    std::vector<Window> delivered;
    std::vector<std::string> asked;
    Tracker tracker(
        [&](Window window) {
            asked.push_back("wmstate " + std::to_string(window));
            return model.withWmState.contains(window);
        },
        [&] {
            asked.push_back("manager");
            return model.managerRunning;
        },
        [&](Window window) { delivered.push_back(window); });

    // Few windows, so that facts meet the same window often; 0 is None.
    const auto takeWindow = [&] { return Window{input.take<std::uint8_t>() % 8u}; };
    while (!input.empty()) {
        switch (input.take<std::uint8_t>() % 8) {
        case 0: {
            std::vector<Window> list(input.take<std::uint8_t>() % 5);
            for (Window& window : list)
                window = takeWindow();
            std::vector<Window> expected;
            for (const Window window : list)
                if (window != Tracker::noWindow && model.clients.insert(window).second)
                    expected.push_back(window);
            FUZZ_CHECK(tracker.listed(list) == expected);
            break;
        }
        case 1: {
            const Window window = takeWindow();
            const auto mode = takeEnum<Tracker::FocusMode>(input, 4);
            const Tracker::FocusIn event{window, mode, takeEnum<Tracker::FocusDetail>(input, 8)};
            tracker.focusIn(event);
            model.focusIn(event);
            break;
        }
        case 2:
            tracker.activeWindowChanged();
            model.stale = true;
            break;
        case 3: {
            const Window window = takeWindow();
            tracker.activeWindowRead(window);
            model.read(window);
            break;
        }
        case 4: {
            const Window window = takeWindow();
            tracker.destroyed(window);
            model.clients.erase(window);
            model.reportsFocus.erase(window);
            break;
        }
        case 5:
            if (const Window window = takeWindow(); !model.withWmState.erase(window))
                model.withWmState.insert(window);
            break;
        case 6:
            model.managerRunning = !model.managerRunning;
            break;
        case 7: {
            // The start is a question, not a change: it may come at any time.
            const Window window = takeWindow();
            const Window front = tracker.started(window);
            FUZZ_CHECK(front ==
                       (window != Tracker::noWindow && model.askManager() ? window : Tracker::noWindow));
            break;
        }
        }
        FUZZ_CHECK(delivered == model.delivered);
        FUZZ_CHECK(asked == model.asked);
        FUZZ_CHECK(tracker.activeWindowStale() == model.stale);
    }
    FUZZ_CHECK(tracker.clientCount() == model.clients.size());
    for (const Window window : model.clients)
        FUZZ_CHECK(tracker.isClient(window));
    return 0;
}
