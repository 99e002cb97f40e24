#pragma once

#include "platform/date_formatting.h"

#include <string>

namespace kestrelbay {

// Dates and times in a Windows locale (GetDateFormatEx, GetTimeFormatEx) and
// the user's time zone, with the rules for daylight saving time of the
// moment's own year. Windows has no medium style: a medium time is the
// locale's long time (with seconds), a medium date its long date; short is
// the locale's short date and its time without seconds. Date and time are
// joined by a blank, as Windows itself shows them.
class Win32DateFormatting final : public DateFormatting {
  public:
    // The user's locale.
    Win32DateFormatting();
    // A locale by name ("en-US"); one Windows does not know falls back to the user's.
    explicit Win32DateFormatting(std::string localeName);

    std::unique_ptr<DateFormatter> create(DateStyle date, DateStyle time) const override;

  private:
    std::wstring localeName_; // empty: the user's
};

} // namespace kestrelbay
