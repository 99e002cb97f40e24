#include "time_text_cache.h"

#include <cmath>

namespace kestrelbay {

TimeTextCache::TimeTextCache(std::unique_ptr<DateFormatter> formatter) : formatter_(std::move(formatter)) {}

const std::string& TimeTextCache::text(double seconds) const {
    // Beyond this range a second no longer fits a 64-bit key exactly.
    constexpr double keyLimit = 1e15;
    if (!std::isfinite(seconds) || std::fabs(seconds) > keyLimit) {
        uncached_ = formatter_->format(seconds);
        return uncached_;
    }
    const auto key = static_cast<std::int64_t>(std::floor(seconds));
    if (auto found = texts_.find(key); found != texts_.end())
        return found->second;
    if (texts_.size() >= maxEntries)
        texts_.clear();
    return texts_.emplace(key, formatter_->format(static_cast<double>(key))).first->second;
}

} // namespace kestrelbay
