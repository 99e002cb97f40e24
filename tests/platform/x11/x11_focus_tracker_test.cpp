// Which X11 focus facts are activations, as scripts of what the server and
// the window manager say, in the order the source would feed them.
#include "platform/x11/x11_focus_tracker.h"
#include "support/script_case.h"
#include "support/toplevel_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace kestrelbay {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Tracker = X11FocusTracker;

// A script, ';'-separated; W is a window, 0 is None:
//   list W... | focus W [DETAIL] [MODE] | changed | active W | destroy W | start W
// are what the source feeds: _NET_CLIENT_LIST read, a FocusIn (detail
// nonlinear and mode normal unless given, by their X names in lower case), a
// PropertyNotify of _NET_ACTIVE_WINDOW, its value read once the queue is
// drained, a DestroyNotify, the property read when watching begins.
//   wmstate W | nomanager | manager | app W ID
// are facts the source would find when asked: W has WM_STATE; no manager
// publishes _NET_ACTIVE_WINDOW, or one does (the default); W belongs to the
// application ID (by default its own, named by its number).
// Each case gives the application ids delivered, in order.
using TrackerCase = testing::ScriptCase;

Tracker::FocusDetail detailNamed(const std::string& name) {
    static const std::map<std::string, Tracker::FocusDetail> details = {
        {"ancestor", Tracker::FocusDetail::notifyAncestor},
        {"virtual", Tracker::FocusDetail::notifyVirtual},
        {"inferior", Tracker::FocusDetail::notifyInferior},
        {"nonlinear", Tracker::FocusDetail::notifyNonlinear},
        {"nonlinearvirtual", Tracker::FocusDetail::notifyNonlinearVirtual},
        {"pointer", Tracker::FocusDetail::notifyPointer},
        {"pointerroot", Tracker::FocusDetail::notifyPointerRoot},
        {"none", Tracker::FocusDetail::notifyNone}};
    const auto found = details.find(name);
    if (found == details.end())
        ADD_FAILURE() << "unknown detail: " << name;
    return found == details.end() ? Tracker::FocusDetail::notifyNonlinear : found->second;
}

Tracker::FocusMode modeNamed(const std::string& name) {
    static const std::map<std::string, Tracker::FocusMode> modes = {
        {"normal", Tracker::FocusMode::notifyNormal},
        {"grab", Tracker::FocusMode::notifyGrab},
        {"ungrab", Tracker::FocusMode::notifyUngrab},
        {"whilegrabbed", Tracker::FocusMode::notifyWhileGrabbed}};
    const auto found = modes.find(name);
    if (found == modes.end())
        ADD_FAILURE() << "unknown mode: " << name;
    return found == modes.end() ? Tracker::FocusMode::notifyNormal : found->second;
}

// What the source would find when the tracker asks, and which questions it asked.
struct Server {
    std::set<Tracker::Window> withWmState;
    bool managerRunning = true;
    std::vector<std::string> asked;
};

// The window numbers in a list step.
std::vector<Tracker::Window> windowsOf(const testing::ScriptStep& step) {
    std::vector<Tracker::Window> windows;
    if (step.handle != 0)
        windows.push_back(step.handle);
    std::istringstream rest(step.rest);
    for (Tracker::Window window = 0; rest >> window;)
        windows.push_back(window);
    return windows;
}

// The tracker feeds a source, as in the X11 source; the source drops repeats
// of one application. Returns the ids it published.
std::vector<std::string> run(const std::string& script, Server& server,
                             std::vector<std::vector<Tracker::Window>>* newlyListed = nullptr) {
    std::map<Tracker::Window, std::string> applications;
    testing::Deliveries deliveries;
    const auto identityOf = [&](Tracker::Window window) {
        const auto named = applications.find(window);
        const std::string id = named == applications.end() ? std::to_string(window) : named->second;
        return RunningApplication{"Name of " + id, id};
    };
    Tracker tracker(
        [&](Tracker::Window window) {
            server.asked.push_back("wmstate " + std::to_string(window));
            return server.withWmState.contains(window);
        },
        [&] {
            server.asked.push_back("manager");
            return server.managerRunning;
        },
        [&](Tracker::Window window) { deliveries(identityOf(window)); });
    for (const testing::ScriptStep& step : testing::parseScript(script)) {
        if (step.verb == "list") {
            const std::vector<Tracker::Window> added = tracker.listed(windowsOf(step));
            if (newlyListed)
                newlyListed->push_back(added);
        } else if (step.verb == "focus") {
            std::istringstream words(step.rest);
            std::string detail = "nonlinear", mode = "normal";
            words >> detail >> mode;
            tracker.focusIn({step.handle, modeNamed(mode), detailNamed(detail)});
        } else if (step.verb == "changed") {
            tracker.activeWindowChanged();
        } else if (step.verb == "active") {
            tracker.activeWindowRead(step.handle);
        } else if (step.verb == "destroy") {
            tracker.destroyed(step.handle);
        } else if (step.verb == "start") {
            const Tracker::Window front = tracker.started(step.handle);
            deliveries.source().setBaseline(front == Tracker::noWindow ? std::nullopt
                                                                       : std::optional(identityOf(front)));
        } else if (step.verb == "wmstate") {
            server.withWmState.insert(step.handle);
        } else if (step.verb == "nomanager" || step.verb == "manager") {
            server.managerRunning = step.verb == "manager";
        } else if (step.verb == "app") {
            applications[step.handle] = step.rest;
        } else {
            ADD_FAILURE() << "unknown step: " << step.verb;
        }
    }
    return deliveries.delivered();
}

class X11FocusTrackerTest : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(X11FocusTrackerTest, DeliversTheActivationsOfTheScript) {
    Server server;
    EXPECT_THAT(run(GetParam().script, server), ElementsAreArray(GetParam().expected));
}

// Two listed windows, 1 in front when watching begins.
#define TWO_WINDOWS "list 1 2; start 1; "

INSTANTIATE_TEST_SUITE_P(
    Scripts, X11FocusTrackerTest,
    ::testing::Values(
        // What openbox sends for a switch: the property, then the focus events.
        TrackerCase{
            "Switches", TWO_WINDOWS "changed; focus 2; active 2; changed; focus 1; active 1", {"2", "1"}},
        TrackerCase{"StartingWindowIsNoActivation", TWO_WINDOWS "changed; focus 1; active 1", {}},
        TrackerCase{"NothingActiveAtStart", "list 1 2; start 0; focus 1", {"1"}},
        // Without a manager the property is a leftover, also at the start.
        TrackerCase{"NoManagerAtStart", "nomanager; list 1 2; start 1; manager; focus 1", {"1"}},
        // A→B→A in one burst: the property is read once, after both focus
        // events, and says A; the focus events say what happened.
        TrackerCase{
            "StealInOneBurst", TWO_WINDOWS "changed; focus 2; changed; focus 1; active 1", {"2", "1"}},
        TrackerCase{"FloodInOneBurst",
                    TWO_WINDOWS "list 1 2 3; changed; focus 2; changed; focus 3; changed; focus 2; changed; "
                                "focus 3; changed; focus 1; active 1",
                    {"2", "3", "2", "3", "1"}},
        // Windows that report no focus (they take no input) have only the
        // property, whose value is where the focus is at the read.
        TrackerCase{"PropertyOfWindowsWithoutFocusEvents",
                    TWO_WINDOWS "changed; active 2; changed; active 1",
                    {"2", "1"}},
        TrackerCase{"PropertyAloneMissesASteal", TWO_WINDOWS "changed; changed; active 1", {}},
        // The property may lag behind the focus events: for a window that
        // reports focus it adds nothing.
        TrackerCase{"PropertyLagsBehindFocus",
                    TWO_WINDOWS "focus 1; changed; focus 2; active 1; changed; active 2",
                    {"2"}},
        // Each value counts once, and only after a change.
        TrackerCase{"ReadWithoutChangeIsNothing", TWO_WINDOWS "active 2", {}},
        TrackerCase{"OneReadPerChange", TWO_WINDOWS "changed; active 2; active 1", {"2"}},
        // openbox sets None first at every switch; None is no window.
        TrackerCase{"FocusToNoneInBetween",
                    TWO_WINDOWS "changed; active 0; changed; focus 2; active 2; changed; active 0; changed; "
                                "focus 1; active 1",
                    {"2", "1"}},
        TrackerCase{"NoneThenTheSameWindow", TWO_WINDOWS "changed; active 0; changed; focus 1; active 1", {}},
        TrackerCase{
            "NoneThenTheSameWindowByProperty", TWO_WINDOWS "changed; active 0; changed; active 1", {}},
        TrackerCase{"NoneThenAnotherWindowOfTheApplication",
                    "app 3 1; list 1 2 3; start 1; changed; active 0; changed; focus 3; active 3",
                    {}},
        TrackerCase{"WindowsOfOneApplication",
                    "app 3 1; list 1 2 3; start 1; focus 3; focus 1; focus 3; focus 2; focus 3",
                    {"2", "1"}},
        // Focus into a window that is not a client: a manager's frame.
        TrackerCase{"FocusInOnAFrameWindow", TWO_WINDOWS "focus 9 nonlinearvirtual; focus 9 virtual", {}},
        // The same detail on a client is focus into its own child window.
        TrackerCase{
            "FocusIntoAClientsChild", TWO_WINDOWS "focus 2 virtual; focus 1 nonlinearvirtual", {"2", "1"}},
        // openbox focuses a new window before it lists it, after it gave it WM_STATE.
        TrackerCase{"WmStateBeforeListed",
                    TWO_WINDOWS "wmstate 5; changed; focus 5; list 1 2 5; active 5; focus 1; focus 5 virtual",
                    {"5", "1", "5"}},
        // Not listed and no WM_STATE: not a window the manager manages.
        TrackerCase{"UnmanagedWindow", TWO_WINDOWS "focus 6; focus 2", {"2"}},
        TrackerCase{"FrameOfAWindowWithWmStateIsStillAFrame", TWO_WINDOWS "wmstate 5; focus 5 virtual", {}},
        // The manager's key bindings and menus grab the keyboard.
        TrackerCase{"GrabsAreNoFocusChange",
                    TWO_WINDOWS "focus 2 nonlinear grab; focus 1 nonlinear whilegrabbed; focus 2 nonlinear "
                                "ungrab; focus 1; focus 2 nonlinear whilegrabbed",
                    {"2"}},
        TrackerCase{"PointerFocusIsNoFocusChange",
                    TWO_WINDOWS "focus 2 pointer; focus 2 pointerroot; focus 2 none",
                    {}},
        TrackerCase{"EveryOtherDetailIsAFocusChange",
                    TWO_WINDOWS "focus 2 ancestor; focus 1 inferior; focus 2 nonlinear",
                    {"2", "1", "2"}},
        // A window the manager names is one it manages, listed or not yet.
        TrackerCase{"ThePropertyMakesAClient",
                    TWO_WINDOWS "changed; active 7; focus 1; focus 7 virtual",
                    {"7", "1", "7"}},
        TrackerCase{"NoManagerMakesThePropertyALeftover",
                    TWO_WINDOWS "nomanager; changed; active 2; manager; changed; active 2",
                    {"2"}},
        // A restarted manager empties its list and focuses windows while it
        // takes them over: they stay clients until destroyed.
        TrackerCase{"ClientsOutliveTheManagersList", TWO_WINDOWS "list; focus 2 nonlinearvirtual", {"2"}},
        // X reuses the id of a destroyed window: the new one starts afresh.
        TrackerCase{"DestroyedWindowIsForgotten",
                    TWO_WINDOWS "focus 2; focus 1; destroy 2; focus 2 virtual; changed; active 2",
                    {"2", "1", "2"}},
        TrackerCase{"DestroyedWindowMustBeListedAgain", TWO_WINDOWS "destroy 2; focus 2", {}}),
    [](const auto& param) { return std::string(param.param.label); });

// Each question costs the source a round trip: asked only when the answer matters.
TEST(X11FocusTrackerQuestions, AreAskedOnlyWhenNeeded) {
    Server server;
    run("list 1 2; start 0; focus 1; focus 9 virtual; focus 6; "
        "changed; active 0; changed; active 2; active 1",
        server);
    EXPECT_THAT(server.asked, ElementsAre("wmstate 6", "manager"));
}

TEST(X11FocusTrackerQuestions, StartAsksForTheManagerOfAWindowOnly) {
    Server server;
    run("start 0", server);
    EXPECT_THAT(server.asked, IsEmpty());
    run("start 3", server);
    EXPECT_THAT(server.asked, ElementsAre("manager"));
}

TEST(X11FocusTrackerListing, ReturnsEachWindowOnceWhenItBecomesAClient) {
    Server server;
    std::vector<std::vector<Tracker::Window>> added;
    run("list 1 2; list 2 3 3; wmstate 4; focus 4; list 4 0 5; list; list 1 5; destroy 1; list 1", server,
        &added);
    EXPECT_THAT(added, ElementsAre(ElementsAre(1, 2), ElementsAre(3), ElementsAre(5), IsEmpty(), IsEmpty(),
                                   ElementsAre(1)));
}

} // namespace
} // namespace kestrelbay
