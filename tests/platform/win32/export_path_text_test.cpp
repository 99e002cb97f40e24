#include "ui/export_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kestrelbay {
namespace {

// A name Windows accepts but the standard UTF-8 conversion refuses: the
// export's success alert must still show it rather than end the program.
TEST(ExportPathText, AnUnpairedSurrogateInAWindowsPathIsShownAsAReplacement) {
    const std::wstring name = std::wstring(L"C:\\events-") + wchar_t(0xD800) + L".csv";
    EXPECT_EQ(pathText(std::filesystem::path(name)), "C:\\events-\xEF\xBF\xBD.csv");
    EXPECT_EQ(pathText(std::filesystem::path(L"C:\\Caf\u00e9.csv")), "C:\\Caf\xC3\xA9.csv");
}

} // namespace
} // namespace kestrelbay
