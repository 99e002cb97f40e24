#include "app/source_choice.h"
#include "support/manual_socket_poller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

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
        PlanCase{
            "WaylandWithoutDisplay", {"wayland", "wayland-1", "", "Hyprland"}, {"Wayland toplevel protocols"}},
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

// A candidate that starts or fails as the test says, and remembers that it was tried.
struct Probe {
    std::vector<std::string>* tried;
    std::string name;
    bool fits = true;
    bool starts = false;
    bool needsApplication = false;

    SourceCandidate candidate() const {
        return SourceCandidate{name, name + " sessions",
                               [fits = fits](const SessionEnvironment&) { return fits; }, needsApplication,
                               [*this](const SourceContext&, std::string& error) -> std::unique_ptr<ActivationSource> {
                                   tried->push_back(name);
                                   if (!starts) {
                                       error = name + " is not there";
                                       return nullptr;
                                   }
                                   return std::make_unique<StartedSource>();
                               }};
    }

    struct StartedSource final : ActivationSource {};
};

TEST(SourceChoice, TakesTheFirstThatStartsAndPreparesTheApplicationOnlyWhenNeeded) {
    std::vector<std::string> tried;
    int preparations = 0;
    const std::vector<SourceCandidate> candidates{
        Probe{&tried, "unfit", false, true}.candidate(),
        Probe{&tried, "broken", true, false}.candidate(),
        Probe{&tried, "dbus", true, true, true}.candidate(),
        Probe{&tried, "later", true, true}.candidate(),
    };
    std::ostringstream warnings;
    const SessionEnvironment session;
    testing::ManualSocketPoller poller;
    const SourceChoice choice = chooseSource(SourceContext{session, warnings, poller}, candidates, [&] { ++preparations; });
    EXPECT_NE(choice.source, nullptr);
    EXPECT_THAT(tried, ::testing::ElementsAre("broken", "dbus"));
    EXPECT_EQ(preparations, 1);
}

TEST(SourceChoice, SaysWhatWasTriedAndWhatIsSupportedWhenNothingStarts) {
    std::vector<std::string> tried;
    int preparations = 0;
    const std::vector<SourceCandidate> candidates{
        Probe{&tried, "first", true, false}.candidate(),
        Probe{&tried, "second", false, true}.candidate(),
    };
    std::ostringstream warnings;
    const SessionEnvironment session{"wayland", "wayland-1", ":0", "KDE"};
    testing::ManualSocketPoller poller;
    const SourceChoice choice = chooseSource(SourceContext{session, warnings, poller}, candidates, [&] { ++preparations; });
    EXPECT_EQ(choice.source, nullptr);
    EXPECT_EQ(preparations, 0);
    EXPECT_THAT(choice.message, HasSubstr("XDG_SESSION_TYPE=wayland"));
    EXPECT_THAT(choice.message, HasSubstr("XDG_CURRENT_DESKTOP=KDE"));
    EXPECT_THAT(choice.message, HasSubstr("first: first is not there"));
    EXPECT_THAT(choice.message, HasSubstr("second sessions"));
}

TEST(SourceChoice, StopsAtASourceThatWaitsForTheUser) {
    std::vector<std::string> tried;
    SourceCandidate waiting = Probe{&tried, "waiting", true, false}.candidate();
    waiting.start = [&tried](const SourceContext&, std::string&) -> std::unique_ptr<ActivationSource> {
        tried.push_back("waiting");
        throw SourceNeedsUser("log in again");
    };
    const std::vector<SourceCandidate> candidates{waiting, Probe{&tried, "later", true, true}.candidate()};
    std::ostringstream warnings;
    const SessionEnvironment session;
    testing::ManualSocketPoller poller;
    const SourceChoice choice = chooseSource(SourceContext{session, warnings, poller}, candidates, [] {});
    EXPECT_EQ(choice.source, nullptr);
    EXPECT_EQ(choice.exitStatus, sourceNeedsUserStatus);
    EXPECT_EQ(choice.message, "");
    EXPECT_THAT(tried, ::testing::ElementsAre("waiting"));
}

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
