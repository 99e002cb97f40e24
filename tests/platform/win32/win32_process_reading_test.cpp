/*
 * Runs the Win32 process and application readers against two real processes: the test program
 * itself, and a small program without a version resource that is started suspended. Expected
 * values come from Windows directly, through `GetModuleFileNameW` and `CommandLineToArgvW`, and
 * are narrowed before they are compared. `SuspendedProgram` owns the second process, so a test can
 * read it by pid while it stands still and then end it to see what the readers answer for a pid
 * without a process.
 */
#include "platform/win32/owned_handle.h"
#include "platform/win32/process_queries.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_application_reader.h"
#include "platform/win32/win32_process_reader.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace kestrelbay {
namespace {

std::wstring ownPath() {
    std::wstring path(32768, L'\0');
    // The call returns the length without the terminator, so the resize cuts the buffer down to
    // the path itself.
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// The program without a version resource, built beside this one.
std::wstring plainProgramPath() {
    const std::wstring own = ownPath();
    // The `+ 1` keeps the separator: in `C:\t\own.exe` the last one is at 4, so the first 5
    // characters, `C:\t\`, remain.
    return own.substr(0, own.find_last_of(L"\\/") + 1) + L"win32_plain_program.exe";
}

// The plain program started suspended: it runs none of its code while a test
// reads it, and is ended through the handle we hold.
class SuspendedProgram {
  public:
    // Taken by value because `CreateProcessW` may write into the command line buffer. The program
    // path goes in separately, so a test can pass a command line that names another file. On
    // failure `id_` stays 0, which the tests check first.
    explicit SuspendedProgram(std::wstring commandLine) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        const std::wstring program = plainProgramPath();
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                            nullptr, nullptr, &startup, &started))
            return;
        process_ = OwnedHandle(started.hProcess);
        thread_ = OwnedHandle(started.hThread);
        id_ = started.dwProcessId;
    }
    SuspendedProgram(const SuspendedProgram&) = delete;
    SuspendedProgram& operator=(const SuspendedProgram&) = delete;
    ~SuspendedProgram() { end(); }

    DWORD id() const { return id_; }
    // Ends it and lets go of it, so that its pid names no process any more.
    void end() {
        // Makes a second call harmless: the destructor calls this again after a test has ended the
        // program itself.
        if (!process_)
            return;
        TerminateProcess(process_.get(), 0);
        // `TerminateProcess` only starts the ending, so we wait for it to finish. The pid stays
        // taken while a handle to the process is open, hence the release afterwards.
        WaitForSingleObject(process_.get(), INFINITE);
        process_ = OwnedHandle();
        thread_ = OwnedHandle();
    }

  private:
    OwnedHandle process_;
    OwnedHandle thread_;
    // Kept after `end()`, so that a test can still ask for the pid that is gone.
    DWORD id_ = 0;
};

TEST(Win32ApplicationReader, NamesAProgramByItsOwnVersionResource) {
    Win32ApplicationReader reader;
    const RunningApplication application = reader.applicationOf(GetCurrentProcessId());
    EXPECT_EQ(application.localizedName, "Kestrelbay process reading tests");
    EXPECT_EQ(application.bundleIdentifier, narrow(ownPath()));
    EXPECT_EQ(application.processIdentifier, GetCurrentProcessId());
}

TEST(Win32ApplicationReader, NamesAProgramWithoutVersionResourceByItsFileName) {
    const SuspendedProgram plain(L"win32_plain_program.exe");
    ASSERT_NE(plain.id(), 0u) << "could not start " << narrow(plainProgramPath());
    Win32ApplicationReader reader;
    const RunningApplication application = reader.applicationOf(plain.id());
    EXPECT_EQ(application.localizedName, "win32_plain_program");
    EXPECT_EQ(application.bundleIdentifier, narrow(plainProgramPath()));
}

TEST(Win32ApplicationReader, NamesNothingForAProcessThatIsGone) {
    SuspendedProgram plain(L"win32_plain_program.exe");
    ASSERT_NE(plain.id(), 0u);
    plain.end();
    Win32ApplicationReader reader;
    for (const DWORD gone : {plain.id(), DWORD{0}}) {
        const RunningApplication application = reader.applicationOf(gone);
        EXPECT_EQ(application.localizedName, std::nullopt) << gone;
        EXPECT_EQ(application.bundleIdentifier, std::nullopt) << gone;
        EXPECT_EQ(application.processIdentifier, gone);
    }
    EXPECT_EQ(Win32ProcessReader().inspect(plain.id()), std::nullopt);
}

TEST(Win32ProcessReader, ReadsOurOwnProgramAndArguments) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i)
        expected.push_back(narrow(split[i]));
    // The array and its strings are one allocation, freed by this single call, so the arguments
    // are copied out before it.
    LocalFree(split);

    const std::optional<ProcessDetails> details = Win32ProcessReader().inspect(GetCurrentProcessId());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->executable, narrow(ownPath()));
    EXPECT_EQ(details->commandLine, expected);
    EXPECT_EQ(details->flatpakId, std::nullopt);
    EXPECT_EQ(details->snapName, std::nullopt);
}

TEST(Win32ProcessReader, SplitsAnotherProgramsCommandLineAsItWould) {
    // The first argument names a file other than the one started, which shows that `executable`
    // comes from the process and not from its command line. The rest covers quoted blanks, escaped
    // quotes, a trailing backslash that is kept, a non-ASCII letter and an empty argument.
    const SuspendedProgram plain(L"\"C:\\Some Folder\\plain.exe\" one \"two words\" \"a \\\"quoted\\\" one\" "
                                 L"C:\\dir\\ caf\u00e9 \"\"");
    ASSERT_NE(plain.id(), 0u);
    const std::optional<ProcessDetails> details = Win32ProcessReader().inspect(plain.id());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->executable, narrow(plainProgramPath()));
    EXPECT_THAT(details->commandLine,
                testing::ElementsAre("C:\\Some Folder\\plain.exe", "one", "two words", "a \"quoted\" one",
                                     "C:\\dir\\", "caf\xC3\xA9", ""));
}

} // namespace
} // namespace kestrelbay
