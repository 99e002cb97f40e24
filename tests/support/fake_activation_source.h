#pragma once

#include "platform/activation_source.h"

#include <map>
#include <optional>
#include <string>

namespace kestrelbay::testing {

// Delivers activations on demand, to every registered observer.
class FakeActivationSource final : public ActivationSource {
public:
    Token addObserver(Callback callback) override {
        observers_.emplace(++lastToken_, std::move(callback));
        return lastToken_;
    }
    void removeObserver(Token token) override { observers_.erase(token); }

    std::size_t observerCount() const { return observers_.size(); }

    void post(const ActivationNotification& notification) {
        // A callback may remove observers, so walk a copy.
        auto observers = observers_;
        for (auto& [token, callback] : observers)
            callback(notification);
    }
    void activate(std::optional<std::string> name, std::optional<std::string> bundle = std::nullopt) {
        post(ActivationNotification{RunningApplication{std::move(name), std::move(bundle)}});
    }

private:
    std::map<Token, Callback> observers_;
    Token lastToken_ = 0;
};

} // namespace kestrelbay::testing
