#include "activation_source.h"

#include <utility>

namespace kestrelbay {

ActivationSource::Token ActivationSource::addObserver(Callback callback) {
    observers_.emplace(++lastToken_, std::move(callback));
    return lastToken_;
}

void ActivationSource::removeObserver(Token token) {
    observers_.erase(token);
}

void ActivationSource::run(LostHandler lost) {
    lost_ = std::move(lost);
    running_ = true;
    while (!held_.empty()) {
        const RunningApplication application = std::move(held_.front());
        held_.pop_front();
        deliver(ActivationNotification{application});
    }
    if (lostMessage_) {
        lose(*lostMessage_);
        return;
    }
    started();
}

void ActivationSource::publish(const RunningApplication& application) {
    if (application == lastApplication_)
        return;
    lastApplication_ = application;
    if (running_)
        deliver(ActivationNotification{application});
    else
        held_.push_back(application);
}

void ActivationSource::setBaseline(const std::optional<RunningApplication>& application) {
    lastApplication_ = application;
}

void ActivationSource::lose(const std::string& message) {
    if (!running_) {
        if (!lostMessage_)
            lostMessage_ = message;
        return;
    }
    lostMessage_.reset();
    if (lost_)
        std::exchange(lost_, nullptr)(message);
}

void ActivationSource::deliver(const ActivationNotification& notification) {
    // An observer may remove itself or others while being called.
    const auto observers = observers_;
    for (const auto& [token, callback] : observers)
        if (observers_.contains(token))
            callback(notification);
}

} // namespace kestrelbay
