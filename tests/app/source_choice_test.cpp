#include "app/source_choice.h"
#include "support/manual_socket_poller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <variant>

namespace kestrelbay {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

struct PlanCase {
    const char* label;
    SessionEnvironment session;
    std::vector<std::string> sources; // names, in the order tried
};

class SourcePlanTest : public ::testing::TestWithParam<PlanCase> {};

// The real table: which sources each kind of session tries, in order.
TEST_P(SourcePlanTest, TriesTheSourcesThatFitTheSession) {
    std::vector<std::string> names;
    for (const SourceCandidate* candidate : candidatesFor(GetParam().session, knownSources()))
        names.push_back(candidate->name);
    EXPECT_THAT(names, ElementsAreArray(GetParam().sources));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SourcePlanTest,
    ::testing::Values(
        PlanCase{"X11", {"x11", "", ":0", "XFCE"}, {"X11"}},
        PlanCase{"X11WithoutSessionType", {"", "", ":1", ""}, {"X11"}},
        PlanCase{"NothingAtAll", {"", "", "", ""}, {}},
        PlanCase{"TtyWithoutDisplay", {"tty", "", "", ""}, {}},
        // DISPLAY is only Xwayland there: watching it would see a few X11 applications.
        PlanCase{"WaylandWithXwaylandOnly", {"wayland", "", ":0", "sway"}, {"Wayland toplevel protocols"}},
        PlanCase{
            "WaylandDisplayWithoutSessionType", {"", "wayland-1", ":0", ""}, {"Wayland toplevel protocols"}},
        PlanCase{"Sway", {"wayland", "wayland-1", ":0", "sway"}, {"Wayland toplevel protocols"}},
        PlanCase{"WaylandWithoutDisplay",
                 {"wayland", "wayland-1", "", "Hyprland"},
                 {"Wayland toplevel protocols"}},
        // COSMIC is no desktop of its own here: what its compositor offers decides.
        PlanCase{"Cosmic", {"wayland", "wayland-1", "", "COSMIC"}, {"Wayland toplevel protocols"}},
        // KWin offers no wlroots protocol; trying it costs one roundtrip and
        // gives the user the full list of what was tried.
        PlanCase{"PlasmaWayland",
                 {"wayland", "wayland-0", ":1", "KDE"},
                 {"KWin script", "Wayland toplevel protocols"}},
        PlanCase{"PlasmaWaylandListedSecond",
                 {"", "wayland-0", "", "custom:kde"},
                 {"KWin script", "Wayland toplevel protocols"}},
        PlanCase{"PlasmaX11", {"x11", "", ":0", "KDE"}, {"X11"}},
        PlanCase{"GnomeWayland",
                 {"wayland", "wayland-0", ":0", "GNOME"},
                 {"GNOME Shell", "Wayland toplevel protocols"}},
        PlanCase{"UbuntuGnomeWayland",
                 {"wayland", "wayland-0", "", "ubuntu:GNOME"},
                 {"GNOME Shell", "Wayland toplevel protocols"}},
        PlanCase{"GnomeOnX11", {"x11", "", ":0", "GNOME"}, {"X11"}}),
    [](const auto& param) { return std::string(param.param.label); });

enum class Start { Starts, Fails, NeedsUser, Declined };

// A candidate that starts, fails or waits for the user as the case says.
struct Probe {
    std::string name;
    bool fits = true;
    Start start = Start::Starts;
    bool needsApplication = false;
    friend void PrintTo(const Probe& probe, std::ostream* out) { *out << probe.name; }
};

struct ChoiceCase {
    const char* label;
    std::vector<Probe> candidates;
    std::vector<std::string> tried; // names, in the order they were started
    int preparations;
    // The started candidate, or nothing when none started.
    std::optional<std::string> chosen;
    int exitStatus; // when none started
    // What the message for the user holds, when nothing fits or starts.
    std::vector<std::string> told = {};
    friend void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.label; }
};

class SourceChoiceTest : public ::testing::TestWithParam<ChoiceCase> {
  protected:
    struct StartedProbe final : ActivationSource {};

    std::vector<SourceCandidate> candidates() {
        std::vector<SourceCandidate> made;
        for (const Probe& probe : GetParam().candidates)
            made.push_back(SourceCandidate{
                probe.name, probe.name + " sessions",
                [fits = probe.fits](const SessionEnvironment&) { return fits; }, probe.needsApplication,
                [this, probe](const SourceContext&, std::string& error) -> SourceStart {
                    tried.push_back(probe.name);
                    switch (probe.start) {
                    case Start::Starts:
                        return std::make_unique<StartedProbe>();
                    case Start::Fails:
                        error = probe.name + " is not there";
                        return std::unique_ptr<ActivationSource>();
                    case Start::NeedsUser:
                        return UserNeeded{probe.name + " waits", "log in again"};
                    case Start::Declined:
                        return UserNeeded{probe.name + " waits", "you said no", sourceDeclinedStatus, true};
                    }
                    return std::unique_ptr<ActivationSource>();
                }});
        return made;
    }

    std::vector<std::string> tried;
};

TEST_P(SourceChoiceTest, StartsTheFirstThatFitsAndStartsAndStopsAtOneThatWaitsForTheUser) {
    const ChoiceCase& expected = GetParam();
    int preparations = 0;
    std::ostringstream warnings;
    const SessionEnvironment session{"wayland", "wayland-1", ":0", "KDE"};
    testing::ManualSocketPoller poller;
    const SourceChoice choice =
        chooseSource(SourceContext{session, warnings, poller}, candidates(), [&] { ++preparations; });
    EXPECT_THAT(tried, ElementsAreArray(expected.tried));
    EXPECT_EQ(preparations, expected.preparations);
    if (expected.chosen) {
        const auto* started = std::get_if<StartedSource>(&choice);
        ASSERT_NE(started, nullptr);
        EXPECT_NE(started->source, nullptr);
        EXPECT_EQ(started->name, *expected.chosen);
        return;
    }
    EXPECT_FALSE(std::holds_alternative<StartedSource>(choice));
    if (const auto* needed = std::get_if<UserNeeded>(&choice)) {
        // The source told what it waits for; the choice adds nothing to it.
        EXPECT_EQ(needed->exitStatus, expected.exitStatus);
        EXPECT_EQ(needed->title, expected.tried.back() + " waits");
        EXPECT_EQ(needed->justAnswered, expected.exitStatus == sourceDeclinedStatus);
        return;
    }
    const auto& unsupported = std::get<SourceUnsupported>(choice);
    EXPECT_EQ(unsupported.exitStatus, expected.exitStatus);
    EXPECT_THAT(unsupported.message, HasSubstr("XDG_SESSION_TYPE=wayland"));
    EXPECT_THAT(unsupported.message, HasSubstr("XDG_CURRENT_DESKTOP=KDE"));
    for (const std::string& line : expected.told)
        EXPECT_THAT(unsupported.message, HasSubstr(line));
    EXPECT_EQ(unsupported.message.find("Tried:") != std::string::npos, !expected.tried.empty())
        << unsupported.message;
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, SourceChoiceTest,
    ::testing::Values(
        ChoiceCase{"TakesTheFirstThatStartsAndPreparesTheApplicationOnlyWhenNeeded",
                   {{"unfit", false},
                    {"broken", true, Start::Fails},
                    {"dbus", true, Start::Starts, true},
                    {"later"}},
                   {"broken", "dbus"},
                   1,
                   "dbus",
                   0},
        ChoiceCase{"SaysWhatWasTriedAndWhatIsSupported",
                   {{"first", true, Start::Fails}, {"second", false}},
                   {"first"},
                   0,
                   std::nullopt,
                   sourceUnsupportedStatus,
                   {"first: first is not there", "second sessions"}},
        ChoiceCase{"SaysWhatIsSupportedWhenNothingFits",
                   {{"first", false}, {"second", false}},
                   {},
                   0,
                   std::nullopt,
                   sourceUnsupportedStatus,
                   {"Supported:\n  - first sessions\n  - second sessions\n"}},
        ChoiceCase{"StopsAtASourceThatWaitsForTheUser",
                   {{"waiting", true, Start::NeedsUser}, {"later"}},
                   {"waiting"},
                   0,
                   std::nullopt,
                   sourceNeedsUserStatus},
        ChoiceCase{"WaitsForTheUserAfterOneThatFailed",
                   {{"broken", true, Start::Fails}, {"waiting", true, Start::NeedsUser, true}, {"later"}},
                   {"broken", "waiting"},
                   1,
                   std::nullopt,
                   sourceNeedsUserStatus},
        ChoiceCase{"KeepsWhatTheUserJustDeclined",
                   {{"asking", true, Start::Declined}, {"later"}},
                   {"asking"},
                   0,
                   std::nullopt,
                   sourceDeclinedStatus}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(SessionEnvironment, MatchesEachDesktopOfTheListIgnoringCase) {
    const SessionEnvironment session{"wayland", "wayland-0", "", "ubuntu:GNOME"};
    EXPECT_TRUE(session.desktopIs("gnome"));
    EXPECT_TRUE(session.desktopIs("Ubuntu"));
    EXPECT_FALSE(session.desktopIs("GNOM"));
    EXPECT_FALSE(session.desktopIs("KDE"));
    EXPECT_FALSE(SessionEnvironment{}.desktopIs(""));
}

} // namespace
} // namespace kestrelbay
