#pragma once

#include "../date_formatting.h"

#include <string>

namespace kestrelbay {

// The ICU locale id for the POSIX locale environment: LC_ALL, then LC_TIME,
// then LANG; encoding and modifier suffixes are dropped; C and POSIX mean
// en_US_POSIX. Takes the variables' values so that callers can test it.
std::string localeIdFromEnvironment(const char* lcAll, const char* lcTime, const char* lang);

// Date formatting with ICU in a fixed locale and time zone.
class IcuDateFormatting final : public DateFormatting {
  public:
    // The user's locale (from the environment) and time zone (TZ, else the system's).
    IcuDateFormatting();
    // An explicit locale id and IANA time zone id.
    IcuDateFormatting(std::string localeId, std::string timeZoneId);

    std::unique_ptr<DateFormatter> create(DateStyle date, DateStyle time) const override;

    const std::string& localeId() const { return localeId_; }
    const std::string& timeZoneId() const { return timeZoneId_; }

  private:
    std::string localeId_;
    std::string timeZoneId_;
};

} // namespace kestrelbay
