#include "platform/win32/win32_date_formatting.h"

#include "platform/win32/wide_text.h"

#include <windows.h>

#include <cmath>

namespace kestrelbay {
namespace {

// Seconds from 1601, where FILETIME counts, to 1970.
constexpr double epochOffset = 11644473600.0;

DWORD dateFlags(DateStyle style) {
    return style == DateStyle::Short ? DATE_SHORTDATE : DATE_LONGDATE;
}

DWORD timeFlags(DateStyle style) {
    return style == DateStyle::Short ? TIME_NOSECONDS : 0;
}

// Both calls report the size they need first; a locale the system does not
// know, or a moment it cannot show, gives nothing.
template <typename Format> std::wstring formatted(Format format) {
    const int size = format(nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    const int written = format(text.data(), size);
    text.resize(written > 0 ? static_cast<std::size_t>(written - 1) : 0);
    return text;
}

class Win32DateFormatter final : public DateFormatter {
  public:
    Win32DateFormatter(std::wstring localeName, DateStyle date, DateStyle time)
        : localeName_(std::move(localeName)), date_(date), time_(time) {}

    std::string format(double seconds) const override {
        SYSTEMTIME local{};
        if ((date_ == DateStyle::None && time_ == DateStyle::None) || !localTime(seconds, local))
            return {};
        const wchar_t* locale = localeName_.empty() ? LOCALE_NAME_USER_DEFAULT : localeName_.c_str();
        std::wstring text;
        if (date_ != DateStyle::None)
            text = formatted([&](wchar_t* out, int size) {
                return GetDateFormatEx(locale, dateFlags(date_), &local, nullptr, out, size, nullptr);
            });
        if (time_ != DateStyle::None) {
            const std::wstring time = formatted([&](wchar_t* out, int size) {
                return GetTimeFormatEx(locale, timeFlags(time_), &local, nullptr, out, size);
            });
            text += (text.empty() || time.empty() ? L"" : L" ") + time;
        }
        return narrow(text);
    }

  private:
    // The moment in the user's time zone, by the rules in force in its own
    // year; FileTimeToLocalFileTime would apply today's offset to every date.
    // SystemTimeToTzSpecificLocalTimeEx does this in one call, but Wine has
    // only a stub for it that ends the process.
    static bool localTime(double seconds, SYSTEMTIME& local) {
        const double ticks = std::floor((seconds + epochOffset) * 1e7);
        // FILETIME reaches beyond year 30000; SYSTEMTIME stops at 30827.
        if (!std::isfinite(ticks) || ticks < 0 || ticks > 9.0e17)
            return false;
        const auto count = static_cast<unsigned long long>(ticks);
        FILETIME file{static_cast<DWORD>(count & 0xFFFFFFFFu), static_cast<DWORD>(count >> 32)};
        SYSTEMTIME utc{};
        if (!FileTimeToSystemTime(&file, &utc))
            return false;
        DYNAMIC_TIME_ZONE_INFORMATION zone{};
        TIME_ZONE_INFORMATION rules{};
        if (GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID &&
            GetTimeZoneInformationForYear(utc.wYear, &zone, &rules))
            return SystemTimeToTzSpecificLocalTime(&rules, &utc, &local) != 0;
        return SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) != 0;
    }

    std::wstring localeName_;
    DateStyle date_;
    DateStyle time_;
};

} // namespace

Win32DateFormatting::Win32DateFormatting() = default;

Win32DateFormatting::Win32DateFormatting(std::string localeName) {
    const std::wstring wide = widen(localeName);
    if (IsValidLocaleName(wide.c_str()))
        localeName_ = wide;
}

std::unique_ptr<DateFormatter> Win32DateFormatting::create(DateStyle date, DateStyle time) const {
    return std::make_unique<Win32DateFormatter>(localeName_, date, time);
}

} // namespace kestrelbay
