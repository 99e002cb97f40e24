// A line-driven front end to the test client, for scripts that measure the
// watcher from outside (bench/x11). One command per line on stdin:
//   map INSTANCE CLASS        -> window id, once managed
//   activate ID               -> monotonic ns when the request left
//   steal VICTIM THIEF MS     -> ns of the thief's request; then both handled
//   flood N ID...             -> ns when N requests, round robin, left at once
//   sync                      -> "ok" once openbox handled everything sent
//   focused ID                -> how often ID got the focus so far
#include "test_client.h"

#include <time.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: x11_driver DISPLAY\n";
        return 2;
    }
    kestrelbay::testing::TestClient client(argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "map") {
            kestrelbay::testing::WindowSpec spec;
            std::string instance, className;
            words >> instance >> className;
            spec.instance = instance;
            spec.className = className;
            std::cout << client.map(spec) << std::endl;
        } else if (command == "activate") {
            xcb_window_t window = 0;
            words >> window;
            client.activate(window);
            std::cout << monotonicNanoseconds() << std::endl;
        } else if (command == "steal") {
            xcb_window_t victim = 0, thief = 0;
            int milliseconds = 0;
            words >> victim >> thief >> milliseconds;
            client.queueActivate(thief);
            if (milliseconds > 0) {
                client.flush();
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            }
            client.activate(victim);
            std::cout << monotonicNanoseconds() << std::endl;
        } else if (command == "flood") {
            int count = 0;
            words >> count;
            std::vector<xcb_window_t> windows;
            for (xcb_window_t window = 0; words >> window;)
                windows.push_back(window);
            for (int i = 0; i < count && !windows.empty(); ++i)
                client.queueActivate(windows[static_cast<std::size_t>(i) % windows.size()]);
            client.flush();
            std::cout << monotonicNanoseconds() << std::endl;
        } else if (command == "sync") {
            std::cout << (client.syncWithWindowManager() ? "ok" : "timeout") << std::endl;
        } else if (command == "tray") {
            std::cout << (client.hasSelectionOwner("_NET_SYSTEM_TRAY_S0") ? 1 : 0) << std::endl;
        } else if (command == "focused") {
            xcb_window_t window = 0;
            words >> window;
            client.drainEvents();
            const auto& log = client.focusLog();
            std::cout << std::count(log.begin(), log.end(), window) << std::endl;
        } else {
            std::cout << "unknown command" << std::endl;
        }
    }
    return 0;
}
