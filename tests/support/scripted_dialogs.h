#pragma once

#include "platform/dialogs.h"

#include <deque>
#include <stdexcept>
#include <vector>

namespace kestrelbay::testing {

// Answers dialogs from queues of scripted answers and records what it was
// asked and told. An unscripted alert is dismissed with its first button; an
// unscripted save panel is a test failure, reported by exception.
class ScriptedDialogs final : public Dialogs {
  public:
    std::deque<int> alertAnswers;
    std::deque<SavePanelResult> savePanelAnswers;

    std::vector<Alert> alerts;
    std::vector<SavePanelRequest> savePanels;
    std::vector<Notice> notices;

    int runAlert(const Alert& alert) override {
        alerts.push_back(alert);
        if (alertAnswers.empty())
            return firstButton; // an alert nobody scripted is dismissed with its first button
        const int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }

    SavePanelResult runSavePanel(const SavePanelRequest& request) override {
        savePanels.push_back(request);
        if (savePanelAnswers.empty())
            throw std::logic_error("save panel shown but no answer was scripted");
        SavePanelResult answer = savePanelAnswers.front();
        savePanelAnswers.pop_front();
        return answer;
    }

    void showNotice(const Notice& notice) override { notices.push_back(notice); }
};

} // namespace kestrelbay::testing
