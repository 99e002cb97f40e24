// How the tray and the watch ask the user, and tell them why no source runs.
#include "app/source_run.h"
#include "support/qstring_printer.h"
#include "support/scripted_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <variant>

namespace kestrelbay {
namespace {

using ::testing::IsEmpty;

const SourceQuestion install{"Install the extension?", "It is copied into your folder.", "Install"};

TEST(AskInAlert, GoesAheadOnlyWithTheFirstButton) {
    for (const int answer : {Dialogs::firstButton, Dialogs::firstButton + 1}) {
        testing::ScriptedDialogs dialogs;
        dialogs.alertAnswers = {answer};
        EXPECT_EQ(askInAlert(dialogs, install), answer == Dialogs::firstButton);
        ASSERT_EQ(dialogs.alerts.size(), 1u);
        const Alert& alert = dialogs.alerts.front();
        EXPECT_EQ(alert.messageText, QStringLiteral("Install the extension?"));
        EXPECT_EQ(alert.informativeText, QStringLiteral("It is copied into your folder."));
        EXPECT_EQ(alert.style, AlertStyle::Informational);
        EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Install"), QStringLiteral("Cancel")}));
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
    EXPECT_EQ(alert.messageText, QStringLiteral("Log out and in"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("GNOME loads it at login."));
    EXPECT_EQ(alert.style, AlertStyle::Warning);
    EXPECT_THAT(alert.buttons, IsEmpty());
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

} // namespace
} // namespace kestrelbay
