// What the watcher does when the desktop misbehaves: windows that vanish, a
// missing or restarted window manager, a lost display.
#include "platform/desktop/desktop_entry_index.h"
#include "platform/x11/client_pid.h"
#include "platform/x11/window_identity.h"
#include "platform/x11/x11_atoms.h"
#include "test_environment.h"
#include "x11_fixture.h"

#include <gio/gio.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

namespace kestrelbay::testing {
namespace {

using ::testing::AnyOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Eq;
using ::testing::HasSubstr;

using RobustnessTest = X11Test;

TEST_F(RobustnessTest, AVanishedWindowHasNoIdentity) {
    const xcb_window_t window = map(app("Gone"));
    client->destroy(window);
    const auto atoms = X11Atoms::intern(client->connection());
    ASSERT_TRUE(atoms);
    DesktopEntryIndex entries;
    WindowIdentityResolver resolver(client->connection(), *atoms, entries,
                                    serverReportsClientPids(client->connection()));
    EXPECT_EQ(resolver.resolve(window), std::nullopt);
    EXPECT_EQ(resolver.title(window), std::nullopt);
}

TEST_F(RobustnessTest, AWindowThatVanishesWhileActivatedIsSkipped) {
    connectSource();
    for (int round = 0; round < 20; ++round) {
        const xcb_window_t window = client->map(app("Vanishing"), false);
        client->queueActivate(window);
        client->destroy(window);
    }
    settleWith("Sentinel");
    // Whether a round is seen before its window goes is a race; either way it
    // is named properly or not recorded at all.
    EXPECT_THAT(recordedNames(), Each(AnyOf(Eq("Vanishing"), Eq("Sentinel"))));
    EXPECT_EQ(source->cachedIdentityCount(), 1u);
}

TEST(Robustness, NoDisplayIsAnError) {
    std::ostringstream warnings;
    std::string error;
    testing::ManualSocketPoller poller;
    EXPECT_EQ(X11ActivationSource::connect(":65534", poller, warnings, error), nullptr);
    EXPECT_THAT(error, HasSubstr("\":65534\""));
}

TEST_F(RobustnessTest, ALostDisplayEndsDispatch) {
    connectSource();
    session->stopServer();
    EXPECT_TRUE(pumpUntil([&] { return connectionLost; }));
    EXPECT_THAT(source->lastError(), HasSubstr("lost"));
}

TEST_F(RobustnessTest, SurvivesAWindowManagerRestart) {
    // Watched from before the first window on: openbox can publish the
    // switches of a moment ago in _NET_ACTIVE_WINDOW only after a watcher
    // that connects now has read it, even past a sync, and the watcher would
    // record them as new ones.
    connectSource();
    // Each new window is recorded before the next switch: openbox focuses a
    // window as it maps it, and a watcher slower than openbox (a loaded
    // sanitizer build) may select its focus events only after that, so a
    // focus taken away at once would leave nothing to record.
    const auto mapAndRecord = [&](const std::string& name) {
        const xcb_window_t window = map(app(name));
        client->activate(window);
        EXPECT_TRUE(waitActive(window));
        EXPECT_TRUE(pumpUntil([&] { return !recorded.empty() && recorded.back().localizedName == name; }));
        return window;
    };
    const xcb_window_t first = mapAndRecord("First");
    const xcb_window_t second = mapAndRecord("Second");
    client->activate(first);
    ASSERT_TRUE(waitActive(first));
    client->activate(second);
    ASSERT_TRUE(waitActive(second));
    session->killWindowManager();
    ASSERT_TRUE(pumpUntil([&] { return !warnings.str().empty(); }));
    session->startWindowManager();
    client->activate(first);
    ASSERT_TRUE(waitActive(first));
    settleWith("Sentinel");
    // A starting openbox focuses windows as it takes them over; those count too.
    std::vector<std::string> happened = focusHistory({{first, "First"}, {second, "Second"}});
    happened.push_back("Sentinel");
    EXPECT_THAT(recordedNames(), ElementsAreArray(happened));
    EXPECT_THAT(happened, ::testing::IsSupersetOf({"First", "Second", "Sentinel"}));
    EXPECT_THAT(warnings.str(), HasSubstr("_NET_ACTIVE_WINDOW"));
}

TEST_F(RobustnessTest, PicksUpDesktopEntriesInstalledWhileRunning) {
    connectSource();
    const xcb_window_t late = map(app("LateClass"));
    client->activate(late);
    ASSERT_TRUE(pumpUntil([&] { return !recorded.empty() && recorded.back().localizedName == "LateClass"; }));
    settleWith("Sentinel");

    bool changed = false;
    GAppInfoMonitor* monitor = g_app_info_monitor_get();
    const gulong handler = g_signal_connect(
        monitor, "changed",
        G_CALLBACK(+[](GAppInfoMonitor*, gpointer flag) { *static_cast<bool*>(flag) = true; }), &changed);
    TestEnvironment::writeDesktopEntry(TestEnvironment::current().applicationsDirectory() +
                                           "/org.example.Late.desktop",
                                       "Name=Late App\nStartupWMClass=LateClass\nExec=/bin/true\n");
    const bool noticed = pumpUntil([&] { return changed; });
    g_signal_handler_disconnect(monitor, handler);
    g_object_unref(monitor);
    ASSERT_TRUE(noticed);

    client->activate(late);
    ASSERT_TRUE(pumpUntil([&] { return recorded.back().localizedName != "Sentinel"; }));
    EXPECT_EQ(recorded.back().localizedName, "Late App");
    EXPECT_EQ(recorded.back().bundleIdentifier, "org.example.Late");
}

class WithoutWindowManagerTest : public X11Test {
  protected:
    bool withWindowManager() const override { return false; }
};

TEST_F(WithoutWindowManagerTest, WarnsOnceAndStartsRecordingWhenOneAppears) {
    connectSource();
    const xcb_window_t window = client->map(app("Early"), false);
    client->activate(window);
    session->startWindowManager();
    client->activate(window);
    // The source has been idle since the window was mapped, so it watches the
    // window's focus only from its first dispatch on: let it see the window in
    // front before the sentinel goes there, as a running event loop would.
    ASSERT_TRUE(waitActive(window));
    ASSERT_TRUE(pumpUntil([&] { return !recorded.empty(); }));
    settleWith("Sentinel");
    EXPECT_THAT(recordedNames(), ElementsAre("Early", "Sentinel"));
    const std::string text = warnings.str();
    EXPECT_THAT(text, HasSubstr("_NET_ACTIVE_WINDOW"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

} // namespace
} // namespace kestrelbay::testing
