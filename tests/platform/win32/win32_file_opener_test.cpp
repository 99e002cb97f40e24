#include "platform/win32/win32_file_opener.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrelbay {
namespace {

TEST(Win32FileOpener, AFileThatCannotBeOpenedIsLeftAloneAndReturns) {
    Win32FileOpener opener;
    const auto missing = std::filesystem::temp_directory_path() /
                         ("kestrelbay-missing-" + std::to_string(GetCurrentProcessId()) + ".csv");
    EXPECT_FALSE(opener.tryOpen(missing));
    opener.openFile(missing);
}

// An export the user named x.bat holds other programs' texts: opened, it
// would run them. Explorer shows such a file instead.
TEST(Win32FileOpener, AFileWindowsWouldRunIsShownInExplorerInstead) {
    std::vector<std::pair<std::wstring, std::wstring>> launched;
    Win32FileOpener opener([&](const std::wstring& file, const std::wstring& parameters) {
        launched.emplace_back(file, parameters);
        return true;
    });
    SetEnvironmentVariableW(L"PATHEXT", L".COM;.EXE;.BAT;.CMD;.PY");
    for (const wchar_t* path : {L"C:\\Users\\a b\\x.csv", L"C:\\Users\\a b\\x.bat", L"C:\\Users\\a b\\x.Cmd",
                                L"C:\\Users\\a b\\x.lnk", L"C:\\Users\\a b\\x.py", L"C:\\Users\\a b\\x.bat."})
        EXPECT_TRUE(opener.tryOpen(path)) << path;
    const std::wstring select = L"/select,\"C:\\Users\\a b\\";
    EXPECT_EQ(launched, (std::vector<std::pair<std::wstring, std::wstring>>{
                            {L"C:\\Users\\a b\\x.csv", L""},
                            {L"explorer.exe", select + L"x.bat\""},
                            {L"explorer.exe", select + L"x.Cmd\""},
                            {L"explorer.exe", select + L"x.lnk\""},
                            {L"explorer.exe", select + L"x.py\""},
                            {L"explorer.exe", select + L"x.bat.\""},
                        }));
}

} // namespace
} // namespace kestrelbay
