#include "platform/gnome/extension_setup.h"
#include "platform/gnome/focus_report.h"
#include "platform/gnome/gnome_shell_source.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace kestrelbay::gnome {
namespace {

struct NamingCase {
    const char* label;
    FocusReport report;
    std::optional<AppIdentity> expected;
};

std::string ownProcessName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class FocusNamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(FocusNamingTest, NamesTheApplicationOfTheFocusedWindow) {
    DesktopEntryIndex entries;
    EXPECT_EQ(identityForFocus(entries, GetParam().report), GetParam().expected);
}

const auto pid = static_cast<std::uint32_t>(getpid());

INSTANTIATE_TEST_SUITE_P(
    Reports, FocusNamingTest,
    ::testing::Values(
        // The Shell matched the window to a desktop entry: its id and name win.
        NamingCase{"ShellMatch",
                   {"org.example.Editor.desktop", "Editor", "editor-bin", "", "notes.txt", pid},
                   AppIdentity{"Editor", "org.example.Editor"}},
        NamingCase{"ShellMatchWithoutSuffix", {"org.example.Editor", "Editor", "", "", "", 0},
                   AppIdentity{"Editor", "org.example.Editor"}},
        // A window-backed app's id differs per window: the sandboxed id comes
        // before the window's class.
        NamingCase{"WindowBackedSandboxed", {"window:12", "Tool", "tool", "org.example.Sandboxed", "", pid},
                   AppIdentity{"org.example.Sandboxed", "org.example.Sandboxed"}},
        NamingCase{"WindowBackedClass", {"window:12", "Tool", "beta-tool", "", "", pid},
                   AppIdentity{"beta-tool", "beta-tool"}},
        NamingCase{"OnlyThePid", {"window:3", "", "", "", "untitled", pid},
                   AppIdentity{ownProcessName(), std::nullopt}},
        NamingCase{"NoWindow", {"", "", "", "", "", 0}, std::nullopt},
        NamingCase{"GonePid", {"", "", "", "", "", 1u << 23}, std::nullopt},
        // Texts from other programs are cleaned: no line break reaches a record.
        NamingCase{"UnsafeName", {"org.example.Bad.desktop", "Bad\nName", "", "", "", 0},
                   AppIdentity{"Bad\uFFFDName", "org.example.Bad"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(FocusReportFrom, ReadsFiveTextsAndAPidAndRejectsOtherShapes) {
    std::string error;
    const auto report = focusReportFrom({QString("a.desktop"), QString("A"), QString("a"), QString(""),
                                         QString("title"), QVariant::fromValue(7u)},
                                        error);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->appId, "a.desktop");
    EXPECT_EQ(report->title, "title");
    EXPECT_EQ(report->pid, 7u);
    EXPECT_FALSE(focusReportFrom({QString("a"), QString("A")}, error));
    EXPECT_FALSE(focusReportFrom({QString("a"), QString("A"), QString("a"), QString(""), QString("t"),
                                  QVariant::fromValue(QString("7"))},
                                 error));
    EXPECT_FALSE(error.empty());
}

struct PlanCase {
    const char* label;
    ExtensionFacts facts;
    SetupAction expected;
};

class SetupPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SetupPlanTest, DecidesWhatToDoAboutTheExtension) { EXPECT_EQ(planSetup(GetParam().facts), GetParam().expected); }

using enum ExtensionState;
using enum SetupAction;

INSTANTIATE_TEST_SUITE_P(
    Facts, SetupPlanTest,
    ::testing::Values(
        PlanCase{"Active", {Enabled, true, false, false, true}, Monitor},
        PlanCase{"NothingInstalled", {std::nullopt, false, false, false, false}, InstallForLogin},
        PlanCase{"InstalledNotLoadedYet", {std::nullopt, true, false, false, true}, InstallForLogin},
        PlanCase{"TurnedOffByTheUser", {Disabled, false, true, false, true}, LeaveTurnedOff},
        PlanCase{"ListedOffBeforeLogin", {std::nullopt, false, true, false, false}, LeaveTurnedOff},
        // A packaged copy the Shell loaded but nobody ever turned on.
        PlanCase{"LoadedNeverEnabled", {Initialized, false, false, false, true}, EnableNow},
        PlanCase{"ListedButKeptOff", {Initialized, true, false, false, true}, ShellFailed},
        PlanCase{"UserExtensionsOff", {Initialized, true, false, true, true}, UserExtensionsOff},
        PlanCase{"OldFormatAfterUpgrade", {OutOfDate, true, false, false, false}, InstallForLogin},
        PlanCase{"WrongFormatFails", {Error, true, false, false, false}, InstallForLogin},
        PlanCase{"RightFormatFails", {Error, true, false, false, true}, ShellFailed}),
    [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay::gnome
