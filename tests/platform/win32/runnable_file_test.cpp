#include "platform/win32/runnable_file.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

constexpr std::string_view defaultPathExt = ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC;.CPL";

TEST(RunnableFile, TellsTheFilesWindowsWouldRunFromThoseItWouldOpen) {
    struct Case {
        std::string_view name;
        std::string_view pathExt;
        bool runs;
    };
    for (const Case& test : std::initializer_list<Case>{
             {"C:\\Users\\a\\Documents\\events.csv", defaultPathExt, false},
             {"C:\\Users\\a\\Documents\\events.txt", defaultPathExt, false},
             {"C:\\Users\\a\\Documents\\x.bat", defaultPathExt, true},
             {"C:\\Users\\a\\Documents\\x.CmD", defaultPathExt, true},
             // Run whatever PATHEXT says, also when it is empty or unset.
             {"C:\\x.bat", "", true},
             {"C:\\x.lnk", "", true},
             {"C:\\x.ps1", ".EXE", true},
             {"C:\\x.REG", "", true},
             {"C:\\x.hta", "", true},
             // Added to PATHEXT, with spaces and empty entries around it.
             {"C:\\x.py", ".EXE; .PY ;;", true},
             {"C:\\x.py", defaultPathExt, false},
             // Windows drops trailing dots and spaces from a name.
             {"C:\\x.bat.", "", true},
             {"C:\\x.cmd . ", "", true},
             // Only the last extension counts; a folder's dot is not one.
             {"C:\\x.bat.csv", defaultPathExt, false},
             {"C:\\folder.exe\\events", defaultPathExt, false},
             {"C:/folder/x.exe", "", true},
             {"x", defaultPathExt, false},
             {"", defaultPathExt, false},
             // An extension is whole: .ex or .exe2 is not .exe.
             {"C:\\x.ex", defaultPathExt, false},
             {"C:\\x.exe2", defaultPathExt, false},
             {"C:\\\xc3\xa9v\xc3\xa9nements.csv", defaultPathExt, false},
         })
        EXPECT_EQ(isRunnableFile(test.name, test.pathExt), test.runs) << test.name << " / " << test.pathExt;
}

} // namespace
} // namespace kestrelbay
