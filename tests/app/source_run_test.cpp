// The one startup path of the tray and the watch: how they ask and tell the
// user when no source runs, and a source's run from run() to its end.
#include "app/source_run.h"
#include "support/qstring_printer.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <sstream>
#include <variant>

namespace kestrelbay {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const SourceQuestion install{"Install the extension?", "It is copied into your folder.", "Install"};

TEST(AskInAlert, GoesAheadOnlyWithTheFirstButton) {
    for (const int answer : {Dialogs::firstButton, Dialogs::firstButton + 1}) {
        testing::ScriptedDialogs dialogs;
        dialogs.alertAnswers = {answer};
        EXPECT_EQ(askInAlert(dialogs, install), answer == Dialogs::firstButton);
        ASSERT_EQ(dialogs.alerts.size(), 1u);
        const Alert& alert = dialogs.alerts.front();
        EXPECT_EQ(alert.messageText, "Install the extension?");
        EXPECT_EQ(alert.informativeText, "It is copied into your folder.");
        EXPECT_EQ(alert.style, AlertStyle::Informational);
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Install", "Cancel"}));
    }
}

TEST(AskInTerminal, SaysThatNobodyWasAskedWhenInputIsNoTerminal) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "y\n", 2), 2);
    std::ostringstream out;
    EXPECT_FALSE(askInTerminal(pipeEnds[0], out, install));
    EXPECT_EQ(out.str(), "Kestrelbay: Install the extension?\nIt is copied into your folder.\n"
                         "Standard input is not a terminal, so nobody was asked.\n");
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

struct TellCase {
    const char* label;
    std::variant<UserNeeded, SourceUnsupported> choice; // a choice that started no source
    bool tray;                                          // the tray has dialogs, the watch none
    std::string errors;
    bool alert; // a warning with the same words as errors
    int exitStatus;
    friend void PrintTo(const TellCase& c, std::ostream* out) { *out << c.label; }
};

class TellNoSourceTest : public ::testing::TestWithParam<TellCase> {};

TEST_P(TellNoSourceTest, TellsOnStandardErrorAndTheTrayInAnAlert) {
    const TellCase& c = GetParam();
    testing::ScriptedDialogs dialogs;
    std::ostringstream errors;
    const SourceChoice choice =
        std::visit([](const auto& outcome) -> SourceChoice { return outcome; }, c.choice);
    EXPECT_EQ(tellNoSource(choice, errors, c.tray ? &dialogs : nullptr), c.exitStatus);
    EXPECT_EQ(errors.str(), c.errors);
    if (!c.alert) {
        EXPECT_THAT(dialogs.alerts, IsEmpty());
        return;
    }
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    const Alert& alert = dialogs.alerts.front();
    EXPECT_EQ(alert.messageText, "Log out and in");
    EXPECT_EQ(alert.informativeText, "GNOME loads it at login.");
    EXPECT_EQ(alert.style, AlertStyle::Warning);
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"OK"}));
}

const std::string toldUser = "Kestrelbay: Log out and in\nGNOME loads it at login.\n";

INSTANTIATE_TEST_SUITE_P(
    Choices, TellNoSourceTest,
    ::testing::Values(
        TellCase{"Unsupported", SourceUnsupported{"nothing fits\n"}, true, "nothing fits\n", false, 2},
        TellCase{"UnsupportedInTheWatch", SourceUnsupported{"nothing fits\n"}, false, "nothing fits\n", false,
                 2},
        TellCase{"NeedsUser", UserNeeded{"Log out and in", "GNOME loads it at login."}, true, toldUser, true,
                 3},
        TellCase{"Refused", UserNeeded{"Log out and in", "GNOME loads it at login.", sourceRefusedStatus},
                 true, toldUser, true, 4},
        // The user has just said no: an alert would only repeat it.
        TellCase{"JustDeclined",
                 UserNeeded{"Log out and in", "GNOME loads it at login.", sourceDeclinedStatus, true}, true,
                 toldUser, false, 5},
        TellCase{"NeedsUserInTheWatch", UserNeeded{"Log out and in", "GNOME loads it at login."}, false,
                 toldUser, false, 3}),
    [](const auto& param) { return std::string(param.param.label); });

// A source the test drives, which says when it ends.
class DrivenSource final : public ActivationSource {
  public:
    explicit DrivenSource(std::vector<std::string>& events) : events_(events) {}
    ~DrivenSource() override { events_.push_back("source ended"); }
    using ActivationSource::lose;
    using ActivationSource::pause;
    using ActivationSource::resume;

  private:
    std::vector<std::string>& events_;
};

class RunSourceTest : public ::testing::Test {
  protected:
    SourceFront front() {
        return SourceFront{
            .lost = [this](const std::string& message) { events.push_back("lost: " + message); },
            .paused = [this](const std::string& message) { events.push_back("paused: " + message); },
            .resumed = [this](const std::string& message) { events.push_back("resumed: " + message); },
            .running = [this] { events.push_back("running"); },
            .stopObserving = [this] { events.push_back("observers ended"); },
        };
    }

    // front(), and `then` on the loop once the source runs.
    SourceFront runningThen(std::function<void()> then) {
        SourceFront running = front();
        running.running = [this, then = std::move(then)] {
            events.push_back("running");
            QMetaObject::invokeMethod(QCoreApplication::instance(), then, Qt::QueuedConnection);
        };
        return running;
    }

    std::vector<std::string> events;
    std::ostringstream errors;
};

TEST_F(RunSourceTest, EndsWithOneWithoutTheLoopWhenTheDesktopIsGoneAtOnce) {
    auto source = std::make_unique<DrivenSource>(events);
    source->lose("Kestrelbay: the display is gone");
    EXPECT_EQ(runSource(std::move(source), errors, front()), 1);
    EXPECT_THAT(events,
                ElementsAre("lost: Kestrelbay: the display is gone", "observers ended", "source ended"));
}

TEST_F(RunSourceTest, RunsUntilTheLoopEndsAndTellsPausesOnTheWay) {
    auto source = std::make_unique<DrivenSource>(events);
    DrivenSource& driven = *source;
    const SourceFront running = runningThen([&driven] {
        driven.pause("Kestrelbay: paused");
        driven.resume("Kestrelbay: watching again");
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(runSource(std::move(source), errors, running), 7);
    EXPECT_THAT(events,
                ElementsAre("running", "paused: Kestrelbay: paused", "resumed: Kestrelbay: watching again",
                            "observers ended", "source ended"));
    EXPECT_EQ(errors.str(), "Kestrelbay: paused\nKestrelbay: watching again\n");
}

TEST_F(RunSourceTest, EndsTheLoopWithOneWhenTheDesktopGoesWhileItRuns) {
    auto source = std::make_unique<DrivenSource>(events);
    DrivenSource& driven = *source;
    const SourceFront running = runningThen([&driven] { driven.lose("Kestrelbay: the display is gone"); });
    EXPECT_EQ(runSource(std::move(source), errors, running), 1);
    EXPECT_THAT(events, ElementsAre("running", "lost: Kestrelbay: the display is gone", "observers ended",
                                    "source ended"));
}

} // namespace
} // namespace kestrelbay
