#pragma once

#include <memory>
#include <string>

namespace kestrelbay {

// The three presentation styles the user interface asks for.
enum class DateStyle { None = 0, Short = 1, Medium = 2 };

// Formats time points in one fixed locale and time zone.
class DateFormatter {
  public:
    DateFormatter() = default;
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;
    virtual ~DateFormatter() = default;

    // The text for a time point given in seconds since the Unix epoch.
    virtual std::string format(double seconds) const = 0;
};

// Creates formatters in the user's locale and time zone.
class DateFormatting {
  public:
    DateFormatting() = default;
    DateFormatting(const DateFormatting&) = delete;
    DateFormatting& operator=(const DateFormatting&) = delete;
    virtual ~DateFormatting() = default;

    virtual std::unique_ptr<DateFormatter> create(DateStyle date, DateStyle time) const = 0;
};

} // namespace kestrelbay
