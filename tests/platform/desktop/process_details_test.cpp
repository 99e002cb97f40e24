// Reading the process behind a window from /proc: a fake proc root for the
// cases a real system cannot be made to show, and real processes of the
// test's own and of another user.
#include "platform/desktop/process_details.h"
#include "platform/safe_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <tuple>

namespace kestrelbay {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Optional;

class FakeProc : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrelbay-fake-proc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // A process directory as the kernel lays it out, with the user ids given.
    fs::path process(int pid, uid_t real, uid_t effective) {
        const fs::path dir = root / std::to_string(pid);
        fs::create_directories(dir / "fsroot");
        write(dir / "status", "Name:\tfake\nUmask:\t0022\nUid:\t" + std::to_string(real) + "\t" +
                                  std::to_string(effective) + "\t" + std::to_string(effective) + "\t" +
                                  std::to_string(effective) + "\nGid:\t0\t0\t0\t0\n");
        fs::create_directory_symlink("fsroot", dir / "root");
        return dir;
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::optional<ProcessDetails> inspect(std::int64_t pid) const {
        return ProcessInspector(root.string(), getuid()).inspect(pid);
    }

    fs::path root;
};

TEST_F(FakeProc, ReadsTheUsersOwnProcess) {
    const fs::path dir = process(100, getuid(), getuid());
    fs::create_symlink("/opt/fake editor/bin/editor", dir / "exe");
    write(dir / "cmdline", std::string("editor\0--new\0my file.txt\0", 25));
    write(dir / "cgroup", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                          "app-flatpak-org.example.Editor-12345.scope\n");
    const std::optional<ProcessDetails> details = inspect(100);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->executable, "/opt/fake editor/bin/editor");
    EXPECT_THAT(details->commandLine, ElementsAre("editor", "--new", "my file.txt"));
    EXPECT_EQ(details->flatpakId, "org.example.Editor");
    EXPECT_EQ(details->snapName, std::nullopt);
}

// Real and effective user both must be ours: a process that took another
// user's rights, or runs as another, shows nothing.
TEST_F(FakeProc, RefusesAnotherUsersProcess) {
    const uid_t other = getuid() + 1000;
    for (const auto& [pid, real, effective] :
         {std::tuple{200, other, other}, std::tuple{201, getuid(), other},
          std::tuple{202, other, getuid()}}) {
        const fs::path dir = process(pid, real, effective);
        fs::create_symlink("/usr/bin/secret", dir / "exe");
        write(dir / "cmdline", std::string("secret\0--password=hunter2\0", 26));
        EXPECT_EQ(inspect(pid), std::nullopt) << pid;
    }
}

TEST_F(FakeProc, NothingForWhatIsNoProcess) {
    process(300, getuid(), getuid());
    write(root / "300" / "status", "Name:\tno uid line\n");
    write(root / "42", "a file, not a directory");
    for (const std::int64_t pid : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{42}, std::int64_t{300},
                                   std::int64_t{301}, std::int64_t{1} << 40})
        EXPECT_EQ(inspect(pid), std::nullopt) << pid;
}

TEST_F(FakeProc, SnapFromTheCgroup) {
    const fs::path dir = process(400, getuid(), getuid());
    write(dir / "cgroup", "12:pids:/user.slice\n0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                          "snap.firefox.firefox-6c1f6b54.scope\n");
    EXPECT_THAT(inspect(400), Optional(ProcessDetails{std::nullopt, {}, std::nullopt, "firefox"}));
}

// /.flatpak-info as the process sees its root names the application; one that
// is no regular file is not read (a FIFO would block), and a link is not followed.
TEST_F(FakeProc, FlatpakInfoAtTheProcessRoot) {
    const fs::path dir = process(500, getuid(), getuid());
    write(dir / "fsroot" / ".flatpak-info", "[Application]\nname=org.example.Info\nruntime=x\n[Instance]\n");
    EXPECT_THAT(inspect(500), Optional(ProcessDetails{std::nullopt, {}, "org.example.Info", std::nullopt}));

    const fs::path fifo = process(501, getuid(), getuid());
    ASSERT_EQ(mkfifo((fifo / "fsroot" / ".flatpak-info").c_str(), 0600), 0);
    EXPECT_THAT(inspect(501), Optional(ProcessDetails{}));

    const fs::path link = process(502, getuid(), getuid());
    write(root / "elsewhere", "[Application]\nname=org.example.Forged\n");
    fs::create_symlink(root / "elsewhere", link / "fsroot" / ".flatpak-info");
    EXPECT_THAT(inspect(502), Optional(ProcessDetails{}));
}

// A client controls its own command line: cleaned, and capped as a whole.
TEST_F(FakeProc, CommandLineCleanedAndCapped) {
    const fs::path dir = process(600, getuid(), getuid());
    std::string cmdline = std::string("tool\0line\nbreak\0bad\xFF\0", 21);
    for (int i = 0; i < 4000; ++i)
        cmdline += std::string("argument\0", 9);
    write(dir / "cmdline", cmdline);
    const std::optional<ProcessDetails> details = inspect(600);
    ASSERT_TRUE(details);
    ASSERT_GE(details->commandLine.size(), 3u);
    EXPECT_EQ(details->commandLine[1], "line\uFFFDbreak");
    EXPECT_EQ(details->commandLine[2], "bad\uFFFD");
    std::size_t total = 0;
    for (const std::string& argument : details->commandLine)
        total += argument.size();
    EXPECT_LE(total, maxTextBytes);
    EXPECT_GT(total, maxTextBytes - 16);
}

struct CgroupCase {
    const char* cgroup;
    std::optional<std::string> flatpak;
    std::optional<std::string> snap;
};

TEST(Cgroup, NamesTheSandbox) {
    const CgroupCase cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-flatpak-org.gnome.Calculator-9.scope\n",
         "org.gnome.Calculator", std::nullopt},
        {"0::/app.slice/app-flatpak-com.example.My_App-123456.scope", "com.example.My_App", std::nullopt},
        {"0::/app.slice/app-flatpak--123.scope", std::nullopt, std::nullopt},
        {"0::/app.slice/app-flatpak-org.x-abc.scope", std::nullopt, std::nullopt},
        {"0::/app.slice/app-org.gnome.Terminal-1234.scope", std::nullopt, std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/snap.code.code-1d2e.scope", std::nullopt,
         "code"},
        {"0::/system.slice/snapd.service", std::nullopt, std::nullopt},
        {"0::/snap..x.scope", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const CgroupCase& c : cases) {
        EXPECT_EQ(flatpakIdFromCgroup(c.cgroup), c.flatpak) << c.cgroup;
        EXPECT_EQ(snapNameFromCgroup(c.cgroup), c.snap) << c.cgroup;
    }
}

// The real /proc: the test's own process is read; a process of another user
// (root can make one; for anyone else PID 1 is one) is refused.
TEST(RealProc, OwnProcessReadAnotherUsersRefused) {
    const ProcessInspector inspector;
    const std::optional<ProcessDetails> own = inspector.inspect(getpid());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->executable, fs::read_symlink("/proc/self/exe").string());
    ASSERT_FALSE(own->commandLine.empty());
    EXPECT_EQ(fs::path(own->commandLine[0]).filename(), fs::path(*own->executable).filename());

    if (getuid() != 0) {
        EXPECT_EQ(inspector.inspect(1), std::nullopt);
        return;
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // nobody; non-dumpable from here on, so its /proc folder stays root's.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(1);
        [[maybe_unused]] const ssize_t written = ::write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child could not become nobody";
    close(ready[0]);
    EXPECT_EQ(fs::status(fs::path("/proc") / std::to_string(child)).type(), fs::file_type::directory);
    EXPECT_EQ(inspector.inspect(child), std::nullopt);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace
} // namespace kestrelbay
