// What every source shares, through a source that publishes what the test
// says: observers, the repeat rule, the baseline, holding until run, loss.
#include "support/fake_activation_source.h"
#include "support/script_case.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using ::testing::ElementsAreArray;

// A script, ';'-separated:
//   observe | observe-removing N | remove N | publish APP[@PID] | baseline APP | baseline - | run |
//   lose TEXT | pause TEXT | resume TEXT
// Observers are numbered from 1 in the order they are added; one added with
// observe-removing removes observer N when it is called. The log has "N:APP"
// for each delivery and "lost:TEXT", "paused:TEXT", "resumed:TEXT" for each
// state change told.
using SourceCase = testing::ScriptCase;

std::vector<std::string> play(const std::string& script) {
    testing::PublishingSource source;
    std::vector<std::string> log;
    std::map<int, ActivationSource::Token> tokens;
    const auto observe = [&](int removes) {
        const int number = static_cast<int>(tokens.size()) + 1;
        tokens[number] = source.addObserver([&, number, removes](const ActivationNotification& notification) {
            log.push_back(std::to_string(number) + ":" +
                          notification.application->bundleIdentifier.value_or("-"));
            if (removes)
                source.removeObserver(tokens.at(removes));
        });
    };
    std::istringstream steps(script);
    for (std::string step; std::getline(steps, step, ';');) {
        std::istringstream words(step);
        std::string verb, argument;
        words >> verb >> argument;
        if (verb == "observe")
            observe(0);
        else if (verb == "observe-removing")
            observe(std::stoi(argument));
        else if (verb == "remove")
            source.removeObserver(tokens.at(std::stoi(argument)));
        else if (verb == "publish") {
            const std::size_t at = argument.find('@');
            const std::string app = argument.substr(0, at);
            source.publish(RunningApplication{
                "Name of " + app, app,
                at == std::string::npos ? std::nullopt : std::optional(std::stoll(argument.substr(at + 1)))});
        } else if (verb == "baseline" && argument == "-")
            source.setBaseline(std::nullopt);
        else if (verb == "baseline")
            source.setBaseline(RunningApplication{"Name of " + argument, argument});
        else if (verb == "run")
            source.run({[&](const std::string& message) { log.push_back("lost:" + message); },
                        [&](const std::string& message) { log.push_back("paused:" + message); },
                        [&](const std::string& message) { log.push_back("resumed:" + message); }});
        else if (verb == "lose")
            source.lose(argument);
        else if (verb == "pause")
            source.pause(argument);
        else if (verb == "resume")
            source.resume(argument);
        else if (!verb.empty())
            ADD_FAILURE() << "unknown step: " << step;
    }
    return log;
}

class ActivationSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ActivationSourceTest, DeliversWhatTheScriptSays) {
    EXPECT_THAT(play(GetParam().script), ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ActivationSourceTest,
    ::testing::Values(
        SourceCase{"DeliversToEveryObserverInOrder",
                   "observe; observe; run; publish a; publish b",
                   {"1:a", "2:a", "1:b", "2:b"}},
        // Nothing seen while the application starts up is lost.
        SourceCase{"HoldsWhatComesBeforeRun",
                   "publish a; publish b; observe; run; publish c",
                   {"1:a", "1:b", "1:c"}},
        // Two windows of one application are no activation, held or not.
        SourceCase{"DropsARepeatOfTheLastApplication",
                   "publish a; publish a; observe; run; publish a; publish b; "
                   "publish b; publish a",
                   {"1:a", "1:b", "1:a"}},
        // The same application in another process is no new activation.
        SourceCase{"ARepeatInAnotherProcessIsNoActivation",
                   "observe; run; publish a@1; publish a@2; publish b@2",
                   {"1:a", "1:b"}},
        SourceCase{"TheBaselineIsNoActivation", "baseline a; observe; run; publish a; publish b", {"1:b"}},
        SourceCase{"NoBaselineMakesTheFirstAnActivation", "baseline -; observe; run; publish a", {"1:a"}},
        // An observer removed while another is called for the same activation
        // is not called any more, for that activation or later ones.
        SourceCase{"RemovalDuringDelivery",
                   "observe-removing 2; observe; run; publish a; publish b",
                   {"1:a", "1:b"}},
        SourceCase{"SelfRemovalDuringDelivery",
                   "observe; observe-removing 2; observe; run; publish a; publish b",
                   {"1:a", "2:a", "3:a", "1:b", "3:b"}},
        SourceCase{"RemovedBeforeDelivery", "observe; observe; remove 1; run; publish a", {"2:a"}},
        // A loss is told once, and one that came before run is told at run,
        // after what was published before it.
        SourceCase{"LossBeforeRunIsToldAtRun",
                   "observe; publish a; lose first; lose second; run",
                   {"1:a", "lost:first"}},
        SourceCase{"LossIsToldOnce", "observe; run; lose first; lose second", {"lost:first"}},
        // Longer than a string keeps inside itself: told from its own copy.
        SourceCase{"ALongLossBeforeRunIsToldWhole",
                   "lose the-compositor-closed-the-connection; run",
                   {"lost:the-compositor-closed-the-connection"}},
        // A pause is told once until the source resumes; one from before run
        // is told at run.
        SourceCase{"PauseIsToldOncePerPause",
                   "observe; run; pause a; pause b; resume c; resume d; pause e",
                   {"paused:a", "resumed:c", "paused:e"}},
        SourceCase{"PauseBeforeRunIsToldAtRun",
                   "observe; publish x; pause a; run; resume b",
                   {"1:x", "paused:a", "resumed:b"}},
        SourceCase{"ResumedBeforeRunIsNoNews", "observe; pause a; resume b; run", {}}),
    [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay
