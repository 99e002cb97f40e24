#include "qt_socket_poller.h"

#include <QSocketNotifier>

namespace kestrelbay {
namespace {

class NotifierWatch final : public SocketPoller::Watch {
  public:
    NotifierWatch(int fd, std::function<void()> onReadable) : notifier_(fd, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, std::move(onReadable));
    }

    void stop() override { notifier_.setEnabled(false); }

  private:
    QSocketNotifier notifier_;
};

} // namespace

std::unique_ptr<SocketPoller::Watch> QtSocketPoller::watch(int fd, std::function<void()> onReadable) {
    return std::make_unique<NotifierWatch>(fd, std::move(onReadable));
}

} // namespace kestrelbay
