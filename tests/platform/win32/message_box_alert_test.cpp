/*
 * Checks how an alert with its own button labels is fitted to the fixed button sets of a message
 * box, and how the answer becomes a button's position again. messageBoxAlertFor picks the set by
 * the number of labels, and alertResultFor needs that same number to map the answer back.
 */
#include "platform/win32/message_box_alert.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

Alert alert(std::vector<std::string> buttons,
            std::string informative = "Focus events exported to:\nC:\\x.csv") {
    return Alert{"Export Successful", std::move(informative), AlertStyle::Informational, std::move(buttons)};
}

TEST(MessageBoxAlert, OneButtonIsOkAndAnyAnswerIsIt) {
    const MessageBoxAlert box = messageBoxAlertFor(alert({"OK"}));
    EXPECT_EQ(box.buttons, StandardButtons::Ok);
    EXPECT_EQ(box.text, "Export Successful\n\nFocus events exported to:\nC:\\x.csv");
    EXPECT_EQ(alertResultFor(StandardAnswer::Ok, 1), Dialogs::firstButton);
    EXPECT_EQ(alertResultFor(StandardAnswer::Cancel, 1), Dialogs::firstButton);
}

TEST(MessageBoxAlert, TwoButtonsAreOkAndCancelNamedInTheText) {
    const MessageBoxAlert box = messageBoxAlertFor(alert({"Open File", "Close"}, ""));
    EXPECT_EQ(box.buttons, StandardButtons::OkCancel);
    // An empty informative text leaves no blank paragraph of its own between the title and the
    // button lines.
    EXPECT_EQ(box.text, "Export Successful\n\nOK: Open File\nCancel: Close");
    EXPECT_EQ(alertResultFor(StandardAnswer::Ok, 2), Dialogs::firstButton);
    EXPECT_EQ(alertResultFor(StandardAnswer::Cancel, 2), Dialogs::firstButton + 1);
}

TEST(MessageBoxAlert, ThreeOrMoreButtonsKeepTheFirstTwoAndTheLast) {
    const MessageBoxAlert box = messageBoxAlertFor(alert({"One", "Two", "Three", "Four"}, ""));
    EXPECT_EQ(box.buttons, StandardButtons::YesNoCancel);
    // "Three" has no standard button left to stand for it, so the text does not mention it.
    EXPECT_EQ(box.text, "Export Successful\n\nYes: One\nNo: Two\nCancel: Four");
    EXPECT_EQ(alertResultFor(StandardAnswer::Yes, 4), Dialogs::firstButton);
    EXPECT_EQ(alertResultFor(StandardAnswer::No, 4), Dialogs::firstButton + 1);
    // Cancel stands for the last button, so its result moves with the count: firstButton + 3 for
    // four buttons, firstButton + 2 for three.
    EXPECT_EQ(alertResultFor(StandardAnswer::Cancel, 4), Dialogs::firstButton + 3);
    EXPECT_EQ(alertResultFor(StandardAnswer::Cancel, 3), Dialogs::firstButton + 2);
}

} // namespace
} // namespace kestrelbay
