// Which source a Wayland session gets, by what its compositor offers: the
// real table of sources against our COSMIC test compositor, which can offer
// COSMIC's protocols, wlroots', both or neither.
#include "app/source_choice.h"
#include "cosmic_compositor.h"
#include "platform/cosmic/cosmic_toplevels.h"
#include "platform/wayland/wayland_toplevel_source.h"
#include "platform/wlroots/wlroots_toplevels.h"
#include "support/manual_socket_poller.h"
#include "test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <variant>

namespace kestrelbay {
namespace {

using ::testing::HasSubstr;

// None stands for the refusal that comes with a message and an exit status, not for a source that
// started with some other protocol.
enum class Chosen { Wlroots, Cosmic, None };

struct ChoiceCase {
    const char* label;
    // Passed unchanged to the test compositor. The case Both names wlr last and still expects
    // wlroots, so the order in this string is not the preference being tested.
    const char* offer;
    Chosen chosen;
    // GoogleTest finds this by name lookup and prints the label for a failing case, where it would
    // otherwise dump the bytes of the struct.
    friend void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.label; }
};

class WaylandChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WaylandChoiceTest, TakesTheFirstProtocolTheCompositorOffers) {
    const std::string directory = testing::TestEnvironment::current().makeDirectory("choice");
    testing::CosmicCompositor compositor(directory, {GetParam().offer, 3});
    // The desktop is called COSMIC in each case, also where wlroots must win, so a choice made
    // from the desktop's name instead of the compositor's offer would fail here.
    const SessionEnvironment session{"wayland", compositor.waylandSocket(), "", "COSMIC"};
    std::ostringstream warnings;
    testing::ManualSocketPoller poller;
    // The result is declared after the compositor, the warnings and the poller, so a source it
    // holds is destroyed before they are.
    const SourceChoice choice = chooseSource(SourceContext{session, warnings, poller}, knownSources(), [] {});
    const auto* started = std::get_if<StartedSource>(&choice);
    const auto* unsupported = std::get_if<SourceUnsupported>(&choice);
    const std::string message = unsupported ? unsupported->message : "";
    // Another kind of source gives null here, and protocol stays null too, so the comparisons
    // below fail as ordinary expectations instead of crashing.
    const auto* source = started ? dynamic_cast<WaylandToplevelSource*>(started->source.get()) : nullptr;
    const ToplevelProtocol* protocol = source ? &source->protocol() : nullptr;
    switch (GetParam().chosen) {
    case Chosen::Wlroots:
        // Compared by address: the source must refer to the very object named here, not to an
        // equal copy.
        EXPECT_EQ(protocol, &wlrootsToplevels) << message;
        break;
    case Chosen::Cosmic:
        EXPECT_EQ(protocol, &cosmicToplevels) << message;
        break;
    case Chosen::None:
        // An assertion, since the next line dereferences the pointer.
        ASSERT_NE(unsupported, nullptr);
        EXPECT_EQ(unsupported->exitStatus, 2);
        EXPECT_THAT(message, HasSubstr("XDG_CURRENT_DESKTOP=COSMIC"));
        EXPECT_THAT(message, HasSubstr("the compositor offers none of the protocols looked for"));
        EXPECT_THAT(message, HasSubstr(wlrootsToplevels.name));
        EXPECT_THAT(message, HasSubstr(cosmicToplevels.name));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandChoiceTest,
                         ::testing::Values(ChoiceCase{"Both", "ext,cosmic,wlr", Chosen::Wlroots},
                                           ChoiceCase{"OnlyWlroots", "wlr", Chosen::Wlroots},
                                           ChoiceCase{"OnlyCosmic", "ext,cosmic", Chosen::Cosmic},
                                           // The ext list alone says nothing about which window is active.
                                           ChoiceCase{"OnlyTheToplevelList", "ext", Chosen::None},
                                           ChoiceCase{"Neither", "none", Chosen::None}),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay
