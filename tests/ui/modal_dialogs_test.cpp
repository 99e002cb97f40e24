#include "support/save_panel_hook.h"
#include "support/scripted_dialogs.h"
#include "ui/modal_dialogs.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using testing::SavePanelHook;
using testing::ScriptedDialogs;

TEST(ModalDialogs, AnAlertWithoutButtonsGetsOk) {
    ScriptedDialogs scripted;
    ModalDialogs dialogs(scripted);
    dialogs.runAlert(Alert{"Message", "Details", AlertStyle::Warning, {}});
    dialogs.runAlert(Alert{"Message", "Details", AlertStyle::Warning, {"Open File", "Close"}});
    ASSERT_EQ(scripted.alerts.size(), 2u);
    EXPECT_EQ(scripted.alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(scripted.alerts[0].messageText, "Message");
    EXPECT_EQ(scripted.alerts[1].buttons, (std::vector<std::string>{"Open File", "Close"}));
}

TEST(ModalDialogs, PassTheAnswersOn) {
    ScriptedDialogs scripted;
    scripted.alertAnswers.push_back(Dialogs::firstButton + 1);
    scripted.savePanelAnswers.push_back({true, std::filesystem::path("/tmp/a.csv")});
    ModalDialogs dialogs(scripted);
    EXPECT_EQ(dialogs.runAlert(Alert{"M", "", AlertStyle::Informational, {"A", "B"}}),
              Dialogs::firstButton + 1);
    const SavePanelResult result = dialogs.runSavePanel({"Title", "a.csv", "CSV files (*.csv)", "csv"});
    EXPECT_TRUE(result.confirmed);
    EXPECT_EQ(result.path, std::filesystem::path("/tmp/a.csv"));
    ASSERT_EQ(scripted.savePanels.size(), 1u);
    EXPECT_EQ(scripted.savePanels[0].defaultSuffix, "csv");
}

// Busy while any dialog runs, nested ones too, and idle once, when the last one closes.
TEST(ModalDialogs, AreBusyUntilTheLastDialogCloses) {
    ScriptedDialogs scripted;
    scripted.savePanelAnswers.push_back({});
    SavePanelHook hook(scripted);
    ModalDialogs dialogs(hook);
    std::vector<bool> busy;
    int idle = 0;
    dialogs.whenIdle = [&] {
        busy.push_back(dialogs.busy());
        ++idle;
    };
    hook.whileAlertOpen = [&] {
        busy.push_back(dialogs.busy());
        dialogs.runSavePanel({});
        busy.push_back(dialogs.busy());
    };
    EXPECT_FALSE(dialogs.busy());
    dialogs.runAlert(Alert{"Outer", "", AlertStyle::Informational, {"OK"}});
    EXPECT_EQ(busy, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(idle, 1);
    EXPECT_FALSE(dialogs.busy());
}

TEST(ModalDialogs, NoticesAreNotModal) {
    ScriptedDialogs scripted;
    ModalDialogs dialogs(scripted);
    int idle = 0;
    dialogs.whenIdle = [&] { ++idle; };
    dialogs.showNotice({"Headline", "Details", AlertStyle::Warning});
    ASSERT_EQ(scripted.notices.size(), 1u);
    EXPECT_EQ(scripted.notices[0].headline, "Headline");
    EXPECT_EQ(idle, 0);
}

} // namespace
} // namespace kestrelbay
