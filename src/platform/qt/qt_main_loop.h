#pragma once

#include "platform/main_loop.h"

#include <memory>

class QObject;

namespace kestrelbay {

// The main loop as Qt runs it: QTimers, queued calls and
// QCoreApplication::quit. Made after the QApplication and gone before it.
class QtMainLoop final : public MainLoop {
  public:
    QtMainLoop();
    ~QtMainLoop() override;

    std::unique_ptr<Timer> every(std::chrono::milliseconds interval, std::function<void()> tick) override;
    std::unique_ptr<Timer> after(std::chrono::milliseconds delay, std::function<void()> done) override;
    void post(std::function<void()> call) override;
    void quit() override;

  private:
    // Parent of every timer and receiver of the posted calls, so that what
    // is still pending when the loop goes is deleted, not leaked or run.
    std::unique_ptr<QObject> context_;
};

} // namespace kestrelbay
