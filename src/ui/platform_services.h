#pragma once

#include "platform/activation_source.h"
#include "platform/clock.h"
#include "platform/date_formatting.h"
#include "platform/dialogs.h"
#include "platform/file_opener.h"
#include "platform/file_writer.h"
#include "platform/front_end.h"
#include "platform/login_item_service.h"
#include "platform/main_loop.h"
#include "platform/status_panel.h"
#include "platform/text_comparison.h"
#include "platform/tray_hosts.h"

#include <ostream>

namespace kestrelbay {

// The desktop services the controller and its windows call. The app hands
// in the real ones; tests hand in doubles. Each must outlive the controller.
struct PlatformServices {
    ActivationSource& activations;
    const Clock& clock;
    const DateFormatting& dates;
    const TextComparison& text;
    Dialogs& dialogs;
    FileOpener& fileOpener;
    FileWriter& fileWriter;
    std::ostream& log; // the event lines
    // Kestrelbay's own messages, apart from the event lines.
    std::ostream& warnings;
    LoginItemService& loginItem;
    TrayHosts& trayHosts;
    FrontEnd& frontEnd;
    MainLoop& loop;
    // Where the desktop's own panel can show our item; none in most sessions.
    StatusPanel* panel = nullptr;
};

} // namespace kestrelbay
