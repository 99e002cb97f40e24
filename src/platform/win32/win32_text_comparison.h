#pragma once

#include "platform/text_comparison.h"

namespace kestrelbay {

// Unicode normalisation through Windows' NormalizeString.
class Win32TextComparison final : public TextComparison {
  public:
    std::string canonical(std::string_view text) const override;
};

} // namespace kestrelbay
