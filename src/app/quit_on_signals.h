#pragma once

#include <memory>

class QSocketNotifier;

namespace kestrelbay {

// Turns SIGTERM and SIGINT into a normal end of the Qt event loop, so that
// every destructor runs (a source may have something to take back from the
// desktop, such as a loaded KWin script). The handler only writes to a
// pipe; the loop reads it. Needs the QCoreApplication; one at a time.
class QuitOnSignals {
  public:
    QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;
    // Restores the default handlers: a second signal while tidying up ends the process.
    ~QuitOnSignals();

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace kestrelbay
