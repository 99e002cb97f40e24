#include "core/simple_focus_monitor.h"

#include <string_view>

namespace kestrelbay {
namespace {

void appendQuoted(std::string& out, std::string_view value) {
    out.push_back('"');
    for (char c : value) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

} // namespace

std::string SimpleFocusMonitor::csvString() const {
    std::string out(csvHeader);
    out.push_back('\n');
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        // The timestamp text is written as the formatter gives it: locale data
        // holds no double quote.
        out.push_back('"');
        out.append(csvTimestamp_.text(record->timestamp));
        out.append("\",");
        appendQuoted(out, record->appName);
        out.push_back(',');
        appendQuoted(out, record->bundleID);
        out.append(record->isQuickSwitch ? ",true\n" : ",false\n");
    }
    return out;
}

} // namespace kestrelbay
