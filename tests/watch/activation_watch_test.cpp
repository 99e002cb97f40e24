// The watch as the source drives it: one flushed line per activation, the
// tray's quick-switch rule, the process read only for the pid the desktop gave.
#include "watch/activation_watch.h"

#include "platform/desktop/process_details.h"
#include "platform/icu/icu_text_comparison.h"
#include "support/fake_activation_source.h"
#include "support/fake_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace kestrelbay {
namespace {

using ::testing::ElementsAre;
using testing::FakeActivationSource;
using testing::FakeClock;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Drops the line breaks, so text without any output gives an empty list, while a blank line would
// show up as an empty element.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Always wraps the values in a RunningApplication, even when name and id are missing. That differs
// from a default ActivationNotification, which the first test expects to be ignored.
ActivationNotification activation(std::optional<std::string> name, std::optional<std::string> id,
                                  std::optional<std::int64_t> pid = std::nullopt,
                                  std::optional<std::string> title = std::nullopt) {
    return ActivationNotification{RunningApplication{std::move(name), std::move(id), pid}, std::move(title)};
}

// A test makes its watch as a local variable, so the watch is gone before these members, which it
// keeps using after its construction.
class ActivationWatchTest : public ::testing::Test {
  protected:
    // The expected times are in UTC, and the zone has to be set before the watch writes its first
    // line.
    void SetUp() override { setenv("TZ", "UTC", 1); }

    FakeActivationSource source;
    // 12:00:00 UTC on 15 December 2025, the start of every expected time below.
    FakeClock clock{1765800000.0};
    IcuTextComparison text;
    ProcessInspector processes;
    std::ostringstream out;
};

TEST_F(ActivationWatchTest, MarksQuickSwitchesAsTheTrayDoes) {
    ActivationWatch watch(source, clock, text, processes, out, ActivationWatch::Format::Text, nullptr);
    source.post(activation("Editor", "org.example.Editor"));
    // 1.9 seconds and a new name: below the limit of 2, so Browser gets the star.
    clock.advance(1.9);
    source.post(activation("Browser", "org.example.Browser"));
    clock.advance(0.5);
    source.post(activation("Browser", "org.example.Other")); // one name: one application for the rule
    // Exactly 2 seconds is no longer quick, so the return to Editor has no star.
    clock.advance(2.0);
    source.post(activation("Editor", "org.example.Editor"));
    // The offsets add up to 1.9 + 0.5 + 2.0 - 5.0 = -0.6, hence 11:59:59.400. A negative gap is
    // below 2 seconds too, and the name changes, so the line is starred.
    clock.advance(-5.0); // the clock set back
    source.post(activation(std::nullopt, std::nullopt));
    source.post(ActivationNotification{}); // malformed: nothing
    EXPECT_THAT(linesOf(out.str()), ElementsAre("12:00:00.000 Editor id=org.example.Editor",
                                                "12:00:01.900 Browser * id=org.example.Browser",
                                                "12:00:02.400 Browser id=org.example.Other",
                                                "12:00:04.400 Editor id=org.example.Editor",
                                                "11:59:59.400 Unknown * id=unknown.app"));
}

TEST_F(ActivationWatchTest, ShowsTheProcessTheDesktopNamed) {
    ActivationWatch watch(source, clock, text, processes, out, ActivationWatch::Format::Json, nullptr);
    // The test's own pid is certain to exist, and /proc/self/exe gives the path to expect for it.
    source.post(activation("Tests", "tests", getpid(), "a \"title\""));
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> lines = linesOf(out.str());
    // Stops the test here if the line is missing, since lines[0] would then be out of range.
    ASSERT_EQ(lines.size(), 1u);
    // Ends at the opening of the first argument, because the arguments depend on how the test was
    // started.
    EXPECT_THAT(lines[0], HasSubstr(R"("quickSwitch":false,"pid":)" + std::to_string(getpid()) +
                                    R"(,"executable":")" + exe + R"(","commandLine":[")"));
    // The closing brace in the pattern shows that the title is the last value.
    EXPECT_THAT(lines[0], HasSubstr(R"("title":"a \"title\""})"));
    // MatchesRegex has to match the complete line, hence the ".*" at the end.
    EXPECT_THAT(lines[0],
                MatchesRegex(R"(\{"time":"2025-12-15T12:00:00\.000\+00:00","name":"Tests","id":"tests",.*)"));
}

TEST_F(ActivationWatchTest, SaysOnceWhenItsReaderIsGone) {
    int closed = 0;
    std::ostringstream broken;
    // Makes every write fail from the start, as when the reader has gone away.
    broken.setstate(std::ios::badbit);
    ActivationWatch watch(source, clock, text, processes, broken, ActivationWatch::Format::Text,
                          [&closed] { ++closed; });
    // Both events meet the broken stream, but the callback may run for the first one only.
    source.post(activation("Editor", "org.example.Editor"));
    source.post(activation("Browser", "org.example.Browser"));
    EXPECT_EQ(closed, 1);
}

TEST_F(ActivationWatchTest, StopsObservingWhenDestroyed) {
    {
        // The inner block ends the watch while the source lives on, so the count can be read
        // before and after.
        ActivationWatch watch(source, clock, text, processes, out, ActivationWatch::Format::Text, nullptr);
        EXPECT_EQ(source.observerCount(), 1u);
    }
    EXPECT_EQ(source.observerCount(), 0u);
    // Would reach a destroyed watch if its observer were still registered; the output has to stay
    // empty.
    source.post(activation("Editor", "org.example.Editor"));
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace kestrelbay
