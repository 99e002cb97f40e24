#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

struct LineCase {
    const char* label;
    std::vector<std::string> arguments; // after the program's name
    std::optional<int> exitCode;        // none: it goes on to run
    bool watch = false;
    bool json = false;
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.label; }
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

// Our options are acted on; anything else, Qt's own options among them, is
// left alone, for QApplication to take (the tray) or for nobody (the watch).
TEST_P(CommandLineTest, ActsOnItsOwnOptionsAndLeavesTheRest) {
    const LineCase& c = GetParam();
    std::vector<std::string> words{"kestrelbay"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const CommandLine answer = answerCommandLine(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(answer.exitCode, c.exitCode);
    EXPECT_EQ(answer.watch, c.watch);
    EXPECT_EQ(answer.json, c.json);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        LineCase{"Nothing", {}, std::nullopt}, LineCase{"Version", {"--version"}, 0},
        LineCase{"ShortVersion", {"-v"}, 0}, LineCase{"ShortHelp", {"-h"}, 0},
        LineCase{"WatchAsJson", {"--watch", "--json"}, std::nullopt, true, true},
        LineCase{"JsonAlone", {"--json"}, 2, false, true},
        LineCase{"UnknownOptionAndStrayWord", {"--frobnicate", "stray"}, std::nullopt},
        // Qt's options whose letters hold a v or an h.
        LineCase{"QtReverse", {"-reverse"}, std::nullopt},
        LineCase{"QtStyleSheet", {"-stylesheet", "dark.qss"}, std::nullopt},
        LineCase{"QtPlatformTheme", {"-platformtheme", "gtk3"}, std::nullopt},
        LineCase{"QtPlatformBesideTheWatch", {"--watch", "-platform", "offscreen"}, std::nullopt, true}),
    [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay
