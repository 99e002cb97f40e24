#pragma once

#include "platform/text_comparison.h"

namespace kestrelbay {

// Unicode normalisation through ICU.
class IcuTextComparison final : public TextComparison {
  public:
    std::string canonical(std::string_view text) const override;
};

} // namespace kestrelbay
