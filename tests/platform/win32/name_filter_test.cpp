/*
 * Checks how a filter such as "Text (*.txt  *.log) " is split into a name and a list of patterns
 * joined by semicolons, with *.* standing in when there are no patterns.
 */
#include "platform/win32/name_filter.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kestrelbay {
namespace {

struct FilterCase {
    const char* filter;
    const char* name;
    const char* spec;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << "[" << c.filter << "]";
}

class FileTypeFilterFrom : public testing::TestWithParam<FilterCase> {};

TEST_P(FileTypeFilterFrom, SplitsNameAndPatterns) {
    const FileTypeFilter filter = fileTypeFilterFrom(GetParam().filter);
    EXPECT_EQ(filter.name, GetParam().name) << GetParam().filter;
    EXPECT_EQ(filter.spec, GetParam().spec) << GetParam().filter;
}

// With nothing before the parenthesis, the whole filter serves as the name, so "(*.csv)" is not
// left nameless while its pattern still applies. Only the empty filter gives an empty name.
INSTANTIATE_TEST_SUITE_P(Cases, FileTypeFilterFrom,
                         testing::Values(FilterCase{"CSV files (*.csv)", "CSV files", "*.csv"},
                                         FilterCase{"Text (*.txt  *.log) ", "Text", "*.txt;*.log"},
                                         FilterCase{"Anything", "Anything", "*.*"},
                                         FilterCase{"Odd ()", "Odd", "*.*"},
                                         FilterCase{"(*.csv)", "(*.csv)", "*.csv"},
                                         FilterCase{"", "", "*.*"}));

} // namespace
} // namespace kestrelbay
