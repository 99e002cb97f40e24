#pragma once

#include "platform/activation_source.h"

#include <optional>
#include <string>

namespace kestrelbay::testing {

// Delivers activations on demand, to every registered observer, exactly as
// the test scripts them: repeats and malformed notifications included.
class FakeActivationSource final : public ActivationSource {
  public:
    // The desktop's way to raise our windows; none unless a test gives one.
    OwnWindowRaiser* raiser = nullptr;
    OwnWindowRaiser* ownWindowRaiser() override { return raiser; }

    void post(const ActivationNotification& notification) { deliver(notification); }
    void activate(std::optional<std::string> name, std::optional<std::string> bundle = std::nullopt) {
        post(ActivationNotification{RunningApplication{std::move(name), std::move(bundle)}});
    }
};

// Exposes what a source does with what its desktop says: the repeat rule,
// the baseline, holding until run(), pauses and the loss.
class PublishingSource final : public ActivationSource {
  public:
    using ActivationSource::lose;
    using ActivationSource::pause;
    using ActivationSource::publish;
    using ActivationSource::resume;
    using ActivationSource::setBaseline;
};

} // namespace kestrelbay::testing
