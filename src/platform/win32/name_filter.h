#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// A save dialog's file type as Windows takes it: a name and the patterns
// Windows matches, separated by ";".
struct FileTypeFilter {
    std::string name; // "CSV files"
    std::string spec; // "*.csv"
};

// Reads a filter written as "CSV files (*.csv)" or "Text (*.txt *.log)". A
// filter without patterns in parentheses is shown as it is and matches
// every file.
FileTypeFilter fileTypeFilterFrom(std::string_view filter);

} // namespace kestrelbay
