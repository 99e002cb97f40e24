#pragma once

#include "app/live_source.h"

#include <QSocketNotifier>

#include <memory>
#include <string>

namespace kestrelbay {

// Drives a source that owns a connection of its own (X11, Wayland) from the
// event loop: every readable wake drains the whole queue. Source offers
// fileDescriptor(), dispatch() (false once the connection is lost) and
// lastError().
template <class Source> class SocketLiveSource final : public LiveSource {
  public:
    // peer names what the connection goes to, for the message when it is lost.
    SocketLiveSource(std::unique_ptr<Source> source, std::string peer)
        : source_(std::move(source)), peer_(std::move(peer)) {}

    ActivationSource& activations() override { return *source_; }

    void run(LostHandler lost) override {
        lost_ = std::move(lost);
        readable_ = std::make_unique<QSocketNotifier>(source_->fileDescriptor(), QSocketNotifier::Read);
        QObject::connect(readable_.get(), &QSocketNotifier::activated, readable_.get(), [this] { drain(); });
        // Events may have queued before the notifier existed.
        drain();
    }

  private:
    void drain() {
        if (source_->dispatch())
            return;
        readable_->setEnabled(false);
        if (lost_)
            std::exchange(lost_, nullptr)("Kestrelbay: lost the connection to " + peer_ + ": " +
                                          source_->lastError());
    }

    std::unique_ptr<Source> source_;
    std::string peer_;
    std::unique_ptr<QSocketNotifier> readable_;
    LostHandler lost_;
};

} // namespace kestrelbay
