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

void ActivationSource::run(Handlers handlers) {
    handlers_ = std::move(handlers);
    running_ = true;
    while (!held_.empty()) {
        const ActivationNotification notification = std::move(held_.front());
        held_.pop_front();
        deliver(notification);
    }
    if (lostMessage_) {
        // A copy: lose() forgets the held message before it tells it.
        lose(std::string(*lostMessage_));
        return;
    }
    if (pausedMessage_ && handlers_.paused)
        handlers_.paused(*pausedMessage_);
    started();
}

void ActivationSource::publish(const RunningApplication& application,
                               std::optional<std::string> windowTitle) {
    if (lastApplication_ && application.isSameApplication(*lastApplication_))
        return;
    lastApplication_ = application;
    ActivationNotification notification{application, std::move(windowTitle)};
    if (running_)
        deliver(notification);
    else
        held_.push_back(std::move(notification));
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
    if (handlers_.lost)
        std::exchange(handlers_.lost, nullptr)(message);
}

void ActivationSource::pause(const std::string& message) {
    if (pausedMessage_)
        return;
    pausedMessage_ = message;
    if (running_ && handlers_.paused)
        handlers_.paused(message);
}

void ActivationSource::resume(const std::string& message) {
    if (!pausedMessage_)
        return;
    pausedMessage_.reset();
    if (running_ && handlers_.resumed)
        handlers_.resumed(message);
}

void ActivationSource::deliver(const ActivationNotification& notification) {
    // An observer may remove itself or others while being called.
    const auto observers = observers_;
    for (const auto& [token, callback] : observers)
        if (observers_.contains(token))
            callback(notification);
}

} // namespace kestrelbay
