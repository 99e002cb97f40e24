#pragma once

#include <QtGlobal>

#include <atomic>
#include <ostream>
#include <string_view>

namespace kestrelbay {

// The utility talks to the display server (X11 or Wayland) over two
// connections, the source's and Qt's, and either may be the first to see it go. Qt ends the process
// itself when its own connection breaks, after a warning of its own; this turns
// that warning into the same one line our source prints when it loses the
// display, so that the user reads one message whichever connection noticed.
class DisplayLossReport {
  public:
    // Writes to errors; Qt's warnings that its display connection broke come here
    // from now on, every other message goes on to Qt's handler.
    explicit DisplayLossReport(std::ostream& errors);
    DisplayLossReport(const DisplayLossReport&) = delete;
    DisplayLossReport& operator=(const DisplayLossReport&) = delete;
    ~DisplayLossReport();

    // Prints the message on a line of its own, once however often the loss
    // is noticed.
    void report(std::string_view message);

  private:
    static void filterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::ostream& errors_;
    QtMessageHandler previous_ = nullptr;
    std::atomic<bool> reported_{false};
};

} // namespace kestrelbay
