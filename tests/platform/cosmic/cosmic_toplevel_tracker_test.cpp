#include "platform/cosmic/cosmic_toplevel_tracker.h"
#include "platform/safe_text.h"
#include "support/script_case.h"
#include "support/toplevel_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using ::testing::ElementsAreArray;

// A script of COSMIC's events, ';'-separated. On the ext handle:
//   new H | app H ID | title H TEXT | done H | closed H
// the cosmic handle's state: on H (activated) | off H | min H (minimised) |
// onmin H (both); `batch` is zcosmic_toplevel_info_v1.done, and `started`
// marks the end of what the compositor sends after the bind.
// Each case gives the identity ids delivered, in order; "-" for none.
using TrackerCase = testing::ScriptCase;

// The tracker feeds a source, as in the COSMIC source; the source drops repeats.
std::vector<std::string> run(const std::string& script, std::vector<std::string>* titles = nullptr) {
    testing::Deliveries deliveries([titles](const ActivationNotification& notification) {
        if (titles)
            titles->push_back(notification.windowTitle.value_or("(none)"));
        return testing::Deliveries::idOf(notification);
    });
    CosmicToplevelTracker tracker(testing::nameIgnoringCase, std::ref(deliveries));
    for (const testing::ScriptStep& step : testing::parseScript(script)) {
        if (step.verb == "new")
            tracker.created(step.handle);
        else if (step.verb == "app")
            tracker.appId(step.handle, testing::unescapeBytes(step.rest));
        else if (step.verb == "title")
            tracker.title(step.handle, step.rest);
        else if (step.verb == "on" || step.verb == "off" || step.verb == "min" || step.verb == "onmin")
            tracker.state(step.handle, step.verb == "on" || step.verb == "onmin",
                          step.verb == "min" || step.verb == "onmin");
        else if (step.verb == "done")
            tracker.done(step.handle);
        else if (step.verb == "batch")
            tracker.batchDone();
        else if (step.verb == "closed")
            tracker.closed(step.handle);
        else if (step.verb == "started")
            deliveries.source().setBaseline(tracker.startupComplete());
        else
            ADD_FAILURE() << "unknown step: " << step.verb;
    }
    return deliveries.delivered();
}

class CosmicTrackerTest : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(CosmicTrackerTest, DeliversTheActivationsOfTheScript) {
    EXPECT_THAT(run(GetParam().script), ElementsAreArray(GetParam().expected));
}

// What cosmic-comp sends for two windows after the bind: the ext list's
// burst, then, once the cosmic handles are asked for, each one's state and
// done, and the batch's done. a (1) is active, b (2) behind it.
#define TWO_WINDOWS                                                                                          \
    "new 1; title 1 A; app 1 a; done 1; new 2; title 2 B; app 2 b; done 2; on 1; done 1; off 2; done 2; "    \
    "batch; "                                                                                                \
    "started; "

INSTANTIATE_TEST_SUITE_P(
    Sequences, CosmicTrackerTest,
    ::testing::Values(
        // The window active at startup is where we start from.
        TrackerCase{"InitialBurstIsNoActivation", TWO_WINDOWS "", {}},
        TrackerCase{"SwitchesAfterTheBurst",
                    TWO_WINDOWS "off 1; done 1; on 2; done 2; batch; off 2; done 2; on 1; done 1; batch",
                    {"b", "a"}},
        // cosmic-comp's order for a new window: the ext handle is described
        // first; its state comes once its cosmic handle exists.
        TrackerCase{"NewWindow",
                    TWO_WINDOWS
                    "new 3; title 3 C; app 3 c; done 3; off 1; done 1; batch; on 3; done 3; batch",
                    {"c"}},
        // Another compositor may send the state before the app id: both take
        // effect at the done.
        TrackerCase{"NewWindowDescribedAfterItsState", TWO_WINDOWS "new 3; on 3; app 3 c; done 3", {"c"}},
        TrackerCase{"AppIdAndStateOfOneDone", TWO_WINDOWS "app 2 beta; on 2; done 2", {"beta"}},
        // A steal inside one batch: each window's changes count at its done.
        TrackerCase{"StealInsideOneBatch",
                    TWO_WINDOWS "off 1; done 1; on 2; done 2; off 2; done 2; on 1; done 1; batch",
                    {"b", "a"}},
        // Changes take effect together at the done: on and off before it is no activation.
        TrackerCase{"OnAndOffBeforeTheDone", TWO_WINDOWS "on 2; off 2; done 2; batch", {}},
        // The batch's done settles what no ext done did.
        TrackerCase{"BatchDoneSettlesTheRest", TWO_WINDOWS "off 1; on 2; batch", {"b"}},
        TrackerCase{"BatchKeepsTheOrderOfChanges",
                    TWO_WINDOWS "new 3; app 3 c; done 3; on 3; on 2; batch",
                    {"c", "b"}},
        TrackerCase{"NothingBeforeTheDone", TWO_WINDOWS "off 1; on 2", {}},
        TrackerCase{"DoneWithoutChanges", TWO_WINDOWS "done 1; done 2; batch; batch", {}},
        TrackerCase{"RepeatedActivatedState", TWO_WINDOWS "on 1; done 1; on 1; done 1; batch", {}},
        // Several windows claim activated at once (per seat or workspace on
        // older versions); only false→true counts.
        TrackerCase{"SeveralActivatedAtOnce",
                    TWO_WINDOWS "on 2; done 2; batch; on 1; done 1; off 1; done 1; on 1; done 1",
                    {"b", "a"}},
        TrackerCase{"ClosedWhileActive", TWO_WINDOWS "closed 1; batch; on 2; done 2; batch", {"b"}},
        // Its waiting changes go with a closed window.
        TrackerCase{"ClosedBeforeItsDone", TWO_WINDOWS "on 2; closed 2; batch", {}},
        TrackerCase{"ClosedThenSameApplication",
                    TWO_WINDOWS "new 3; app 3 a; done 3; closed 1; on 3; done 3; off 3; done 3; on 2; done 2",
                    {"b"}},
        // A minimised window is not the one in front.
        TrackerCase{"MinimisedIsNotActive", TWO_WINDOWS "onmin 2; done 2; batch", {}},
        TrackerCase{"RestoredWhileActivated", TWO_WINDOWS "onmin 2; done 2; on 2; done 2", {"b"}},
        TrackerCase{"MinimisedThenOtherActive",
                    TWO_WINDOWS "on 2; done 2; off 1; done 1; min 2; done 2; on 1; done 1; batch",
                    {"b", "a"}},
        TrackerCase{"NoAppIdIsUnknown",
                    TWO_WINDOWS "off 1; done 1; new 3; on 3; done 3; off 3; done 3; on 1; done 1",
                    {"-", "a"}},
        // Cleaned before it names anything: a lone 0xFF byte is U+FFFD.
        TrackerCase{"InvalidUtf8AppId", TWO_WINDOWS "new 3; app 3 x\\xffy; on 3; done 3", {"x\xEF\xBF\xBDy"}},
        TrackerCase{
            "EventsOfUnknownHandlesIgnored", TWO_WINDOWS "on 9; app 9 z; done 9; closed 9; batch", {}},
        // Before `started` nothing is delivered; the last activated is the start.
        TrackerCase{
            "BurstWithTwoActive",
            "new 1; app 1 a; done 1; new 2; app 2 b; done 2; on 1; done 1; on 2; done 2; batch; started; "
            "off 2; done 2; on 2; done 2; off 1; done 1; on 1; done 1",
            {"a"}},
        TrackerCase{
            "NothingActiveAtStartup", "new 1; app 1 a; done 1; off 1; done 1; started; on 1; done 1", {"a"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(CosmicTrackerText, DeliversTheTitleInEffectAtTheActivation) {
    std::vector<std::string> titles;
    run(TWO_WINDOWS
        "off 1; done 1; title 2 Draft; on 2; done 2; title 1 Old; done 1; title 1 New; off 2; done 2; "
        "on 1; done 1",
        &titles);
    EXPECT_THAT(titles, ElementsAreArray({"Draft", "New"}));
}

// As on every other desktop: a window with no title, or an empty one, carries none.
TEST(CosmicTrackerText, AnUntitledWindowCarriesNoTitle) {
    std::vector<std::string> titles;
    run(TWO_WINDOWS
        "new 3; app 3 c; done 3; off 1; done 1; on 3; done 3; off 3; done 3; title 2 ; on 2; done 2",
        &titles);
    EXPECT_THAT(titles, ElementsAreArray({"(none)", "(none)"}));
}

TEST(CosmicTrackerText, CleansAndCapsTitlesAndAppIdsAtTheDone) {
    CosmicToplevelTracker tracker(testing::nameIgnoringCase,
                                  [](const RunningApplication&, const std::optional<std::string>&) {});
    tracker.created(1);
    tracker.title(1, std::string("bad\xC3(title", 10));
    tracker.appId(1, std::string(10000, 'x'));
    EXPECT_EQ(tracker.titleOf(1), "");
    tracker.done(1);
    EXPECT_EQ(tracker.titleOf(1), "bad\xEF\xBF\xBD(title");
    EXPECT_EQ(tracker.appIdOf(1)->size(), maxTextBytes);
}

TEST(CosmicTrackerStartup, StatesAreKnownOnceEveryWindowHasHadOne) {
    CosmicToplevelTracker tracker(testing::nameIgnoringCase,
                                  [](const RunningApplication&, const std::optional<std::string>&) {});
    EXPECT_TRUE(tracker.statesKnown());
    tracker.created(1);
    tracker.created(2);
    tracker.appId(1, "a");
    tracker.done(1);
    tracker.state(1, true, false);
    tracker.done(1);
    EXPECT_FALSE(tracker.statesKnown());
    tracker.closed(2);
    EXPECT_TRUE(tracker.statesKnown());
    EXPECT_EQ(tracker.startupComplete(), testing::nameIgnoringCase("a"));
}

} // namespace
} // namespace kestrelbay
