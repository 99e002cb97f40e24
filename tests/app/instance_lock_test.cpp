#include "app/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrelbay {
namespace {

using State = InstanceLock::State;

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kestrelbay-lock-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string lockPath() const { return folder + "/kestrelbay.lock"; }

    std::string folder;
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndTheNextAfterIt) {
    std::optional<InstanceLock> first = InstanceLock::acquire(folder);
    ASSERT_EQ(first->state(), State::Held) << first->error();
    struct stat info {};
    ASSERT_EQ(stat(lockPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(InstanceLock::acquire(folder).state(), State::HeldElsewhere);
    first.reset();
    EXPECT_EQ(InstanceLock::acquire(folder).state(), State::Held);
}

TEST_F(InstanceLockTest, AProcessThatDiedHoldingItLeavesNoLock) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Dies holding the lock, as a crash would: no release, no cleanup.
        InstanceLock held = InstanceLock::acquire(folder);
        _exit(held.state() == State::Held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(lockPath()));
    EXPECT_EQ(InstanceLock::acquire(folder).state(), State::Held);
}

TEST_F(InstanceLockTest, NoLockThroughASymlinkOrInAMissingFolder) {
    std::filesystem::create_symlink(folder + "/elsewhere", lockPath());
    const InstanceLock throughLink = InstanceLock::acquire(folder);
    EXPECT_EQ(throughLink.state(), State::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(folder + "/elsewhere"));

    const InstanceLock missing = InstanceLock::acquire(folder + "/missing");
    EXPECT_EQ(missing.state(), State::Unavailable);
    EXPECT_NE(missing.error().find(folder + "/missing/kestrelbay.lock"), std::string::npos)
        << missing.error();
}

TEST(InstanceLockFolder, TheSessionsRuntimeFolderOrAPrivateOneInTmp) {
    EXPECT_EQ(InstanceLock::defaultDirectory("/run/user/4242"), "/run/user/4242");

    const std::optional<std::string> fallback = InstanceLock::defaultDirectory("");
    ASSERT_EQ(fallback, "/tmp/kestrelbay-" + std::to_string(getuid()));
    struct stat info {};
    ASSERT_EQ(lstat(fallback->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace
} // namespace kestrelbay
