/*
 * Checks the rules for the command line that starts the program at login: building it from a path,
 * finding the program in it again, and working out the login item's status. The status depends on
 * three things: the stored value, whether the user has switched the entry off, and whether the
 * program is there. The user's choice is read from separate bytes, which have a table of their
 * own.
 */
#include "platform/win32/run_key_entry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kestrelbay {
namespace {

TEST(RunValueFor, QuotesThePathSoThatBlanksStayInIt) {
    const RunValue value = runValueFor("C:\\Program Files\\Kestrelbay\\kestrelbay.exe");
    EXPECT_EQ(value.data, "\"C:\\Program Files\\Kestrelbay\\kestrelbay.exe\"");
    EXPECT_EQ(value.problem, "");
    // Reading the value back must give the path that went in, blanks included and quotes gone.
    EXPECT_EQ(programOfRunValue(value.data), "C:\\Program Files\\Kestrelbay\\kestrelbay.exe");
}

TEST(RunValueFor, RefusesWhatWindowsCouldNotStart) {
    // Refused in turn: a path that is not absolute, one with a quote inside, which would end the
    // quoted part early, an empty one, and one of 3 + 255 + 6 = 264 characters.
    for (const std::string& path : {std::string("kestrelbay.exe"), std::string("C:\\a\"b\\kestrelbay.exe"),
                                    std::string(""), "C:\\" + std::string(255, 'x') + "\\k.exe"}) {
        const RunValue value = runValueFor(path);
        EXPECT_EQ(value.data, "") << path;
        EXPECT_NE(value.problem, "") << path;
    }
    EXPECT_NE(runValueFor("C:\\" + std::string(255, 'x') + "\\k.exe").problem.find("longer than 259"),
              std::string::npos);
}

TEST(RunValueFor, CountsTheLimitInUtf16Units) {
    // 256 characters of two UTF-8 bytes each: 259 units with "C:\", just taken.
    std::string name;
    for (int i = 0; i < 256; ++i)
        name += "\xc3\xa9";
    // This path is 515 bytes long, so a limit counted in bytes would wrongly refuse it. One more
    // unit makes 260 and is too many.
    EXPECT_NE(runValueFor("C:\\" + name).data, "");
    EXPECT_EQ(runValueFor("C:\\" + name + "x").data, "");
    EXPECT_NE(runValueFor("\\\\server\\share\\k.exe").data, "");
}

struct ProgramCase {
    const char* data;
    const char* program;
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << "[" << c.data << "]";
}

class ProgramOfRunValue : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramOfRunValue, FindsTheProgram) {
    EXPECT_EQ(programOfRunValue(GetParam().data), GetParam().program) << GetParam().data;
}

// A quoted program runs to the closing quote, or to the end if there is none. Without quotes a
// blank does not end it, but a program extension followed by a blank or the end does: "C:\Program
// Files\K\K.EXE /tray" keeps its first blank, while "C:\my.exe files\k.exe" stops at my.exe.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramOfRunValue,
    testing::Values(ProgramCase{"\"C:\\A B\\k.exe\"", "C:\\A B\\k.exe"},
                    ProgramCase{"\"C:\\A B\\k.exe\" --hidden", "C:\\A B\\k.exe"},
                    ProgramCase{"  \"C:\\k.exe\"", "C:\\k.exe"},
                    ProgramCase{"\"C:\\unterminated\\k.exe", "C:\\unterminated\\k.exe"},
                    ProgramCase{"C:\\k.exe", "C:\\k.exe"},
                    ProgramCase{"C:\\Program Files\\K\\K.EXE /tray", "C:\\Program Files\\K\\K.EXE"},
                    ProgramCase{"C:\\my.exe files\\k.exe", "C:\\my.exe"},
                    ProgramCase{"C:\\tools\\run.bat now", "C:\\tools\\run.bat"}, ProgramCase{"", ""},
                    ProgramCase{"   ", ""}, ProgramCase{"\"\"", ""}));

struct ApprovalCase {
    std::vector<unsigned char> data;
    bool disabled;
};

void PrintTo(const ApprovalCase& c, std::ostream* out) {
    *out << c.data.size() << " bytes" << (c.data.empty() ? "" : ", first " + std::to_string(c.data.front()));
}

class StartupApproval : public testing::TestWithParam<ApprovalCase> {};

TEST_P(StartupApproval, OddFirstByteOfExplorersDataIsTheUsersNo) {
    EXPECT_EQ(startupDisabledByUser(GetParam().data), GetParam().disabled)
        << testing::PrintToString(GetParam());
}

std::vector<unsigned char> explorers(unsigned char state) {
    std::vector<unsigned char> data(12, 0);
    data[0] = state;
    // A byte other than zero behind the state shows that only the first one decides.
    data[5] = 0xA3; // a time stamp follows the state
    return data;
}

// 0x02 and 0x06 are even and leave the entry on; 0x03 and 0x07 are odd and switch it off. Data of
// one or four bytes does not count as the user's no, even with 0x03 in front.
INSTANTIATE_TEST_SUITE_P(Cases, StartupApproval,
                         testing::Values(ApprovalCase{explorers(0x02), false},
                                         ApprovalCase{explorers(0x06), false},
                                         ApprovalCase{explorers(0x03), true},
                                         ApprovalCase{explorers(0x07), true}, ApprovalCase{{}, false},
                                         ApprovalCase{{0x03}, false}, ApprovalCase{{0x03, 0, 0, 0}, false}));

// The order of the checks matters. Without a value the item is not registered, whatever else
// holds. The user's no comes next and wins over a missing program.
TEST(LoginItemStatus, FollowsTheRunValueTheUsersChoiceAndTheProgram) {
    const std::optional<std::string> ours = std::string("\"C:\\k.exe\"");
    EXPECT_EQ(loginItemStatus(std::nullopt, false, true), LoginItemStatus::NotRegistered);
    EXPECT_EQ(loginItemStatus(std::nullopt, true, false), LoginItemStatus::NotRegistered);
    EXPECT_EQ(loginItemStatus(ours, true, true), LoginItemStatus::RequiresApproval);
    EXPECT_EQ(loginItemStatus(ours, true, false), LoginItemStatus::RequiresApproval);
    EXPECT_EQ(loginItemStatus(ours, false, false), LoginItemStatus::NotFound);
    // An empty value names no program, so the result is NotFound even though the last argument is
    // true.
    EXPECT_EQ(loginItemStatus(std::string(""), false, true), LoginItemStatus::NotFound);
    EXPECT_EQ(loginItemStatus(ours, false, true), LoginItemStatus::Enabled);
}

} // namespace
} // namespace kestrelbay
