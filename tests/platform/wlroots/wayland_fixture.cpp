#include "wayland_fixture.h"

#include "test_environment.h"

#include <poll.h>

namespace kestrelbay::testing {

void SwayTest::TearDown() {
    xClient.reset();
    client.reset();
    sway.reset();
}

void SwayTest::startSway(bool xwayland) {
    logDirectory = TestEnvironment::current().makeDirectory("sway");
    sway = std::make_unique<SwaySession>(logDirectory, SwaySession::Options{xwayland});
    client = std::make_unique<WaylandClient>(sway->clientEnvironment(), logDirectory + "/client.log");
    if (xwayland)
        xClient = std::make_unique<TestClient>(sway->xDisplay());
}

void SwayTest::open(const std::string& name, const std::string& appId) {
    // The title is the window's name, so that a criterion can pick one of
    // several windows that share an app id.
    client->sendOpen(name, appId, name);
    ASSERT_TRUE(pumpUntil([&] { return client->take("mapped " + name); })) << "no window " << name;
    criteria[name] = "[title=\"^" + name + "$\"]";
}

void SwayTest::openX(const std::string& name, const std::string& instance, const std::string& className) {
    WindowSpec spec;
    spec.instance = instance;
    spec.className = className;
    spec.raw.push_back(RawProperty{"WM_NAME", "STRING", 8, name});
    // sway's X window manager may be slow to set WM_STATE; its focus
    // command below is what the tests need, and it waits for the window.
    criteria[name] = "[title=\"^" + name + "$\"]";
    const auto listed = [&] { return sway->command(criteria[name] + " mark --add probe-" + name); };
    const xcb_window_t window = xClient->map(spec, false);
    // sway starts Xwayland with its first X client, and its window manager
    // has been seen to take 15 s for a first window on a loaded machine
    // (sway 1.10); a window destroyed while it still works on it left it
    // listing none.
    if (pumpUntil(listed, std::chrono::seconds(45)))
        return;
    // Seen once in CI, on a loaded machine with sway 1.7: a window Xwayland
    // mapped never reached sway. A new window is a new chance; a second miss
    // is a failure.
    xClient->destroy(window);
    xClient->map(spec, false);
    ASSERT_TRUE(pumpUntil(listed)) << "sway never listed the X window " << name << "; sway's log:\n"
                                   << TestEnvironment::readFile(logDirectory + "/sway.log");
}

void SwayTest::close(const std::string& name) {
    client->send("close " + name);
    ASSERT_TRUE(pumpUntil([&] { return client->take("closed " + name); })) << "cannot close " << name;
}

void SwayTest::focus(const std::vector<std::string>& names) {
    std::string commands;
    for (const std::string& name : names)
        commands += (commands.empty() ? "" : "; ") + criteria.at(name) + " focus";
    ASSERT_TRUE(sway->command(commands)) << commands;
}

bool SwayTest::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // A bounded wait: some conditions (sway's answer to a command) are
        // not behind any descriptor here.
        pollfd fds[2] = {{clientGone ? -1 : client->outputDescriptor(), POLLIN, 0},
                         {extraDescriptor(), POLLIN, 0}};
        poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 50)));
        // The client goes with its compositor; what it said before stays readable.
        if (fds[0].revents && !client->readAvailable())
            clientGone = true;
        if (fds[1].revents)
            onExtraReadable();
        if (xClient)
            xClient->drainEvents();
    }
    return true;
}

} // namespace kestrelbay::testing
