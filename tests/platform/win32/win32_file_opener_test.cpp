#include "platform/win32/win32_file_opener.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kestrelbay {
namespace {

TEST(Win32FileOpener, AFileThatCannotBeOpenedIsLeftAloneAndReturns) {
    Win32FileOpener opener;
    const auto missing = std::filesystem::temp_directory_path() /
                         ("kestrelbay-missing-" + std::to_string(GetCurrentProcessId()) + ".csv");
    EXPECT_FALSE(opener.tryOpen(missing));
    opener.openFile(missing);
}

} // namespace
} // namespace kestrelbay
