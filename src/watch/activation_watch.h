#pragma once

#include "platform/activation_source.h"
#include "platform/clock.h"
#include "platform/process_details.h"
#include "platform/text_comparison.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace kestrelbay {

// The terminal watch: one line per activation on out, flushed at once, with
// the process behind the window and its title when the desktop tells them.
// It keeps nothing but what the quick-switch mark needs: the last name and time.
class ActivationWatch {
  public:
    enum class Format { Text, Json };

    // Observes source until destroyed; outputClosed runs once when a line
    // cannot be written (the reader went away).
    ActivationWatch(ActivationSource& source, const Clock& clock, const TextComparison& text,
                    const ProcessReader& processes, std::ostream& out, Format format,
                    std::function<void()> outputClosed);
    ActivationWatch(const ActivationWatch&) = delete;
    ActivationWatch& operator=(const ActivationWatch&) = delete;
    ~ActivationWatch();

    void handle(const ActivationNotification& notification);

  private:
    ActivationSource& source_;
    ActivationSource::Token token_;
    const Clock& clock_;
    const TextComparison& text_;
    const ProcessReader& processes_;
    std::ostream& out_;
    Format format_;
    std::function<void()> outputClosed_;
    std::optional<std::string> lastAppName_;
    std::optional<double> lastSwitchTime_;
};

} // namespace kestrelbay
