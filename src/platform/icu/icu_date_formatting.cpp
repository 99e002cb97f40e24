#include "icu_date_formatting.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace kestrelbay {
namespace {

icu::DateFormat::EStyle icuStyle(DateStyle style) {
    switch (style) {
    case DateStyle::Short:
        return icu::DateFormat::kShort;
    case DateStyle::Medium:
        return icu::DateFormat::kMedium;
    case DateStyle::None:
        break;
    }
    return icu::DateFormat::kNone;
}

class IcuDateFormatter final : public DateFormatter {
  public:
    explicit IcuDateFormatter(std::unique_ptr<icu::DateFormat> format) : format_(std::move(format)) {}

    std::string format(double seconds) const override {
        if (!format_)
            return {};
        icu::UnicodeString text;
        format_->format(static_cast<UDate>(seconds * 1000.0), text);
        std::string out;
        text.toUTF8String(out);
        return out;
    }

  private:
    std::unique_ptr<icu::DateFormat> format_;
};

} // namespace

std::string localeIdFromEnvironment(const char* lcAll, const char* lcTime, const char* lang) {
    std::string_view chosen;
    for (const char* value : {lcAll, lcTime, lang}) {
        if (value && *value) {
            chosen = value;
            break;
        }
    }
    // "de_DE.UTF-8@euro" names the locale de_DE; the rest is encoding and modifier.
    chosen = chosen.substr(0, chosen.find_first_of(".@"));
    if (chosen.empty() || chosen == "C" || chosen == "POSIX")
        return "en_US_POSIX";
    return std::string(chosen);
}

IcuDateFormatting::IcuDateFormatting()
    : localeId_(localeIdFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_TIME"), std::getenv("LANG"))) {
    // ICU reads TZ first and falls back to the system's zone.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    zone->getID(id);
    id.toUTF8String(timeZoneId_);
}

IcuDateFormatting::IcuDateFormatting(std::string localeId, std::string timeZoneId)
    : localeId_(std::move(localeId)), timeZoneId_(std::move(timeZoneId)) {}

std::unique_ptr<DateFormatter> IcuDateFormatting::create(DateStyle date, DateStyle time) const {
    std::unique_ptr<icu::DateFormat> format;
    if (date != DateStyle::None || time != DateStyle::None) {
        format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time),
                                                             icu::Locale(localeId_.c_str())));
    }
    if (format)
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId_)));
    return std::make_unique<IcuDateFormatter>(std::move(format));
}

} // namespace kestrelbay
