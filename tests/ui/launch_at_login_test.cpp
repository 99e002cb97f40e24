#include "controller_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrelbay {
namespace {

using testing::ControllerFixture;
using testing::countText;
using testing::FakeLoginItemService;
using Call = FakeLoginItemService::Call;

constexpr std::size_t launchAtLoginEntry = 9;

struct ToggleCase {
    LoginItemStatus before;
    Call expectedCall;
    std::optional<std::string> failure;
    bool checkedAfter;
};

void PrintTo(const ToggleCase& c, std::ostream* out) {
    *out << "status " << static_cast<int>(c.before) << (c.failure ? ", failing" : ", succeeding");
}

class LaunchAtLoginToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(LaunchAtLoginToggle, CallsTheServiceOnceAndRebuildsTheMenu) {
    const ToggleCase& c = GetParam();
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    f.loginItem.current = c.before;
    f.loginItem.failure = c.failure;
    // An event the menu has not shown yet: only a rebuild brings it in.
    f.addRecords(1);

    controller.toggleLaunchAtLogin();

    EXPECT_EQ(f.loginItem.calls, std::vector<Call>{c.expectedCall});
    if (c.failure) {
        ASSERT_EQ(f.dialogs.alerts.size(), 1u);
        const Alert& alert = f.dialogs.alerts.front();
        EXPECT_EQ(alert.messageText, "Launch at Login Failed");
        EXPECT_EQ(alert.informativeText, "Could not update the Launch at Login setting:\n" + *c.failure);
        EXPECT_EQ(alert.style, AlertStyle::Warning);
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    } else {
        EXPECT_TRUE(f.dialogs.alerts.empty());
    }
    EXPECT_EQ(f.countLine(), countText(false, 1));
    EXPECT_EQ(f.menu().current().at(launchAtLoginEntry).title, "Launch at Login");
    EXPECT_EQ(f.menu().current().at(launchAtLoginEntry).checked, c.checkedAfter);
}

const std::string denied = "/home/user/.config/autostart: Permission denied";

INSTANTIATE_TEST_SUITE_P(
    EveryStatus, LaunchAtLoginToggle,
    ::testing::Values(ToggleCase{LoginItemStatus::NotRegistered, Call::Register, std::nullopt, true},
                      ToggleCase{LoginItemStatus::Enabled, Call::Unregister, std::nullopt, false},
                      ToggleCase{LoginItemStatus::RequiresApproval, Call::Register, std::nullopt, true},
                      ToggleCase{LoginItemStatus::NotFound, Call::Register, std::nullopt, true},
                      ToggleCase{LoginItemStatus::NotRegistered, Call::Register, denied, false},
                      ToggleCase{LoginItemStatus::Enabled, Call::Unregister, denied, true},
                      ToggleCase{LoginItemStatus::RequiresApproval, Call::Register, denied, false},
                      ToggleCase{LoginItemStatus::NotFound, Call::Register, denied, false}));

TEST(LaunchAtLogin, TwoTogglesRestoreTheRegistration) {
    for (const LoginItemStatus start : {LoginItemStatus::NotRegistered, LoginItemStatus::Enabled}) {
        ControllerFixture f;
        SimpleMenuBarController& controller = f.start();
        f.loginItem.current = start;
        controller.toggleLaunchAtLogin();
        controller.toggleLaunchAtLogin();
        EXPECT_EQ(f.loginItem.current, start);
        EXPECT_EQ(f.loginItem.calls.size(), 2u);
    }
}

TEST(LaunchAtLogin, TheMenuEntryRunsTheToggle) {
    ControllerFixture f;
    f.start();
    f.menuEvents().menuOpened();
    f.menuEvents().menuClosed();
    f.menuEvents().chosen(Command::LaunchAtLogin);
    EXPECT_EQ(f.loginItem.calls, std::vector<Call>{Call::Register});
    EXPECT_TRUE(f.menu().current().at(launchAtLoginEntry).checked);
}

} // namespace
} // namespace kestrelbay
