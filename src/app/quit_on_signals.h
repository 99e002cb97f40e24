#pragma once

#include <memory>

class QSocketNotifier;

namespace kestrelbay {

// Turns SIGTERM and SIGINT into a normal end of the Qt event loop, so that
// every destructor runs (a source may have something to take back from the
// desktop, such as a loaded KWin script). The handler only writes to a
// pipe; the loop reads it. Made first thing in main: a signal that comes
// while the source is chosen or set up waits in the pipe instead of killing
// the process half-way. One at a time.
class QuitOnSignals {
  public:
    QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;
    ~QuitOnSignals();

    // From now on a signal, or one caught before, ends the event loop. Needs
    // the QCoreApplication.
    void endEventLoopOnSignal();
    // Readable once a signal has been caught, until the event loop takes it:
    // for a wait of startup's own that nothing else would end (a question
    // on the terminal).
    int caught() const;
    // While what it returns lives, a signal caught (before or then) closes
    // the modal dialog in front, which is its Cancel: startup's questions run
    // before the event loop that would end on it. Needs the QApplication.
    std::unique_ptr<QSocketNotifier> closeDialogOnSignal() const;
    // Back to the default handlers, before the QCoreApplication goes: a
    // signal after this ends the process at once.
    void stop();

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace kestrelbay
