#include "platform/win32/message_box_alert.h"

namespace kestrelbay {

MessageBoxAlert messageBoxAlertFor(const Alert& alert) {
    const std::size_t count = alert.buttons.size();
    MessageBoxAlert box{count <= 1   ? StandardButtons::Ok
                        : count == 2 ? StandardButtons::OkCancel
                                     : StandardButtons::YesNoCancel,
                        alert.messageText};
    if (!alert.informativeText.empty())
        box.text += "\n\n" + alert.informativeText;
    if (count < 2)
        return box;
    box.text += "\n";
    if (count == 2) {
        box.text += "\nOK: " + alert.buttons[0] + "\nCancel: " + alert.buttons[1];
    } else {
        box.text +=
            "\nYes: " + alert.buttons[0] + "\nNo: " + alert.buttons[1] + "\nCancel: " + alert.buttons.back();
    }
    return box;
}

int alertResultFor(StandardAnswer answer, std::size_t buttonCount) {
    const int last = Dialogs::firstButton + static_cast<int>(buttonCount == 0 ? 0 : buttonCount - 1);
    switch (answer) {
    case StandardAnswer::Ok:
    case StandardAnswer::Yes:
        return Dialogs::firstButton;
    case StandardAnswer::No:
        return buttonCount > 2 ? Dialogs::firstButton + 1 : last;
    case StandardAnswer::Cancel:
        break;
    }
    return last;
}

} // namespace kestrelbay
