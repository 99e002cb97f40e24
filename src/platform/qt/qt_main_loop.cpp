#include "qt_main_loop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace kestrelbay {
namespace {

class QtTimer final : public MainLoop::Timer {
  public:
    QtTimer(QObject& context, std::chrono::milliseconds interval, bool once, std::function<void()> call)
        : timer_(new QTimer(&context)), depth_(std::make_shared<int>(0)) {
        timer_->setInterval(interval);
        timer_->setSingleShot(once);
        // The call lives in the connection, which lives as long as the
        // QTimer: a handle destroyed from within the call leaves both to
        // the deferred deletion, after the call has returned.
        QObject::connect(timer_, &QTimer::timeout, timer_, [depth = depth_, call = std::move(call)] {
            // While this is above zero the handle must not delete the
            // QTimer: the call may end it from within, itself or from a
            // dialog's event loop it runs.
            ++*depth;
            call();
            --*depth;
        });
        timer_->start();
    }

    ~QtTimer() override {
        if (!timer_)
            return; // the loop went first and took the QTimer along
        if (*depth_ > 0) {
            // Deleting a QTimer inside its own timeout would pull the signal
            // out from under Qt; deferred, it goes once the call returned.
            timer_->stop();
            timer_->deleteLater();
        } else {
            // Deleted at once wherever possible: a deferred deletion still
            // pending when the loop ends would never happen.
            delete timer_.data();
        }
    }

  private:
    QPointer<QTimer> timer_;
    std::shared_ptr<int> depth_; // how many of its calls are running now
};

} // namespace

QtMainLoop::QtMainLoop() : context_(std::make_unique<QObject>()) {}

QtMainLoop::~QtMainLoop() = default;

std::unique_ptr<MainLoop::Timer> QtMainLoop::every(std::chrono::milliseconds interval,
                                                   std::function<void()> tick) {
    return std::make_unique<QtTimer>(*context_, interval, false, std::move(tick));
}

std::unique_ptr<MainLoop::Timer> QtMainLoop::after(std::chrono::milliseconds delay,
                                                   std::function<void()> done) {
    return std::make_unique<QtTimer>(*context_, delay, true, std::move(done));
}

void QtMainLoop::post(std::function<void()> call) {
    // Queued: the call waits for the event at hand, and for every call
    // posted before it.
    QMetaObject::invokeMethod(context_.get(), std::move(call), Qt::QueuedConnection);
}

void QtMainLoop::quit() {
    QCoreApplication::quit();
}

} // namespace kestrelbay
