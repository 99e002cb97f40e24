/*
 * Checks the file name proposed for an export: a fixed prefix, the short date in the user's locale
 * and time zone with its slashes made dashes, and the .csv ending. The dates come from real ICU
 * formatting, so the expected names depend on ICU's locale data.
 */
#include "export/proposed_file_name.h"
#include "platform/icu/icu_date_formatting.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelbay {
namespace {

constexpr double march14 = 1741944414.0; // 2025-03-14 09:26:54 UTC

struct NameCase {
    std::string locale;
    std::string zone;
    double at;
    std::string expected;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.locale << " " << c.zone; }
};

class ProposedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProposedName, ShortDateWithSlashesMadeDashes) {
    const IcuDateFormatting dates(GetParam().locale, GetParam().zone);
    EXPECT_EQ(proposedFileName(dates, GetParam().at).toStdString(), GetParam().expected);
}

// The last row starts at 21:26 UTC on 14 March; Kiritimati is 14 hours ahead, so there it is
// already the 15th. The Korean date ends in a dot itself, hence the two dots before csv.
INSTANTIATE_TEST_SUITE_P(
    Table, ProposedName,
    ::testing::Values(NameCase{"en_US", "UTC", march14, "Kestrelbay-Events-3-14-25.csv"},
                      NameCase{"en_GB", "UTC", march14, "Kestrelbay-Events-14-03-2025.csv"},
                      // Dots and blanks of other locales stay as they are.
                      NameCase{"de_DE", "UTC", march14, "Kestrelbay-Events-14.03.25.csv"},
                      NameCase{"ko_KR", "UTC", march14, "Kestrelbay-Events-25. 3. 14..csv"},
                      // The date is the user's, in the user's time zone.
                      NameCase{"en_US", "Pacific/Kiritimati", march14 + 12 * 3600.0,
                               "Kestrelbay-Events-3-15-25.csv"}));

} // namespace
} // namespace kestrelbay
