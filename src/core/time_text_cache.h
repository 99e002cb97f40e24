#pragma once

#include "platform/date_formatting.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace kestrelbay {

// Remembers the formatted text of each whole second. Formatters here show no
// fractions of a second and their locale and time zone are fixed, so a
// second's text never changes; this keeps a refresh of 200 lines cheap.
class TimeTextCache {
  public:
    explicit TimeTextCache(std::unique_ptr<DateFormatter> formatter);

    const std::string& text(double seconds) const;

  private:
    static constexpr std::size_t maxEntries = 4096;

    std::unique_ptr<DateFormatter> formatter_;
    mutable std::unordered_map<std::int64_t, std::string> texts_;
    mutable std::string uncached_;
};

} // namespace kestrelbay
