#include "build_info.h"
#include "platform/gnome/extension_removal.h"
#include "platform/gnome/extension_setup.h"
#include "platform/gnome/focus_report.h"
#include "platform/gnome/gnome_shell_source.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrelbay::gnome {
namespace {

struct NamingCase {
    const char* label;
    FocusReport report;
    std::optional<RunningApplication> expected;
};

std::string ownProcessName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class FocusNamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(FocusNamingTest, NamesTheApplicationOfTheFocusedWindow) {
    DesktopEntryIndex entries;
    EXPECT_EQ(identityForFocus(entries, GetParam().report), GetParam().expected);
}

const auto pid = static_cast<std::uint32_t>(getpid());

INSTANTIATE_TEST_SUITE_P(
    Reports, FocusNamingTest,
    ::testing::Values(
        // The Shell matched the window to a desktop entry: its id and name win.
        NamingCase{"ShellMatch",
                   {"org.example.Editor.desktop", "Editor", "editor-bin", "", "notes.txt", pid},
                   RunningApplication{"Editor", "org.example.Editor", pid}},
        NamingCase{"ShellMatchWithoutSuffix",
                   {"org.example.Editor", "Editor", "", "", "", 0},
                   RunningApplication{"Editor", "org.example.Editor"}},
        // The process is mutter's: given whenever it names one that can exist.
        // A window-backed app's id differs per window: the sandboxed id comes
        // before the window's class.
        NamingCase{"WindowBackedSandboxed",
                   {"window:12", "Tool", "tool", "org.example.Sandboxed", "", pid},
                   RunningApplication{"org.example.Sandboxed", "org.example.Sandboxed", pid}},
        NamingCase{"WindowBackedClass",
                   {"window:12", "Tool", "beta-tool", "", "", pid},
                   RunningApplication{"beta-tool", "beta-tool", pid}},
        // Ours without our entry installed: the Shell matched no entry, the
        // window's class is our Wayland app id.
        NamingCase{"WindowBackedOurs",
                   {"window:7", "Kestrelbay - Focus Monitor", applicationId, "", "", pid},
                   RunningApplication{"Kestrelbay", applicationId, pid}},
        NamingCase{"OnlyThePid",
                   {"window:3", "", "", "", "untitled", pid},
                   RunningApplication{ownProcessName(), std::nullopt, pid}},
        NamingCase{"NoWindow", {"", "", "", "", "", 0}, std::nullopt},
        NamingCase{"GonePid", {"", "", "", "", "", 1u << 23}, std::nullopt},
        // Texts from other programs are cleaned: no line break reaches a record.
        NamingCase{"UnsafeName",
                   {"org.example.Bad.desktop", "Bad\nName", "", "", "", 0},
                   RunningApplication{"Bad\uFFFDName", "org.example.Bad"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(FocusReportFrom, ReadsFiveTextsAndAPidAndRejectsOtherShapes) {
    std::string error;
    const auto report = focusReportFrom({QString("a.desktop"), QString("A"), QString("a"), QString(""),
                                         QString("title"), QVariant::fromValue(7u)},
                                        error);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->appId, "a.desktop");
    EXPECT_EQ(report->title, "title");
    EXPECT_EQ(report->pid, 7u);
    EXPECT_FALSE(focusReportFrom({QString("a"), QString("A")}, error));
    EXPECT_FALSE(focusReportFrom({QString("a"), QString("A"), QString("a"), QString(""), QString("t"),
                                  QVariant::fromValue(QString("7"))},
                                 error));
    EXPECT_FALSE(error.empty());
}

struct PlanCase {
    const char* label;
    ExtensionFacts facts;
    SetupAction expected;
};

class SetupPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SetupPlanTest, DecidesWhatToDoAboutTheExtension) {
    EXPECT_EQ(planSetup(GetParam().facts), GetParam().expected);
}

using enum ExtensionState;
using enum SetupAction;

INSTANTIATE_TEST_SUITE_P(
    Facts, SetupPlanTest,
    ::testing::Values(
        PlanCase{"Active", {Enabled, true, false, false, true, true}, Monitor},
        PlanCase{"NothingInstalled", {std::nullopt, false, false, false, false, false}, InstallForLogin},
        PlanCase{"InstalledNotLoadedYet", {std::nullopt, true, false, false, true, false}, InstallForLogin},
        PlanCase{"TurnedOffByTheUser", {Disabled, false, true, false, true, true}, LeaveTurnedOff},
        PlanCase{"ListedOffBeforeLogin", {std::nullopt, false, true, false, false, false}, LeaveTurnedOff},
        // A packaged copy the Shell loaded but nobody ever turned on.
        PlanCase{"LoadedNeverEnabled", {Initialized, false, false, false, true, true}, EnableNow},
        PlanCase{"ListedButKeptOff", {Initialized, true, false, false, true, true}, ShellFailed},
        PlanCase{"UserExtensionsOff", {Initialized, true, false, true, true, true}, UserExtensionsOff},
        PlanCase{"OldFormatAfterUpgrade", {OutOfDate, true, false, false, false, false}, InstallForLogin},
        PlanCase{"WrongFormatFails", {Error, true, false, false, false, false}, InstallForLogin},
        // The copy made for this Shell is installed, but the running Shell
        // judged the older one it found at login: the login is still to come,
        // and nothing is installed again.
        PlanCase{"InstalledForThisShellLoginPending",
                 {OutOfDate, true, false, false, true, false},
                 InstallForLogin},
        // The Shell judged the copy made for it and refused it: another login
        // would end the same way, so no second one is asked for.
        PlanCase{"RightFormatFails", {Error, true, false, false, true, true}, ShellFailed},
        PlanCase{"CopyForThisShellOutOfDate", {OutOfDate, true, false, false, true, true}, ShellFailed},
        // An older Kestrelbay's copy in the user's folder: replaced, once the user says yes, whether
        // the Shell runs it or has only loaded it; turned off by the user, it stays as it is.
        PlanCase{"OlderCopyRunning", {Enabled, true, false, false, true, true, true}, UpdateForLogin},
        PlanCase{"OlderCopyLoaded", {Initialized, false, false, false, true, true, true}, InstallForLogin},
        PlanCase{"OlderCopyTurnedOff", {Disabled, false, true, false, true, true, true}, LeaveTurnedOff}),
    [](const auto& param) { return std::string(param.param.label); });

struct ListsCase {
    QStringList versions;
    int major;
    bool lists;
};

TEST(ExtensionMetadata, NamesAMajorVersionWithOrWithoutItsMinor) {
    for (const ListsCase& c :
         {ListsCase{{"45", "50"}, 50, true}, ListsCase{{"50.1"}, 50, true}, ListsCase{{"5"}, 50, false},
          ListsCase{{"500"}, 50, false}, ListsCase{{"49"}, 50, false}, ListsCase{{}, 50, false}})
        EXPECT_EQ(listsMajor(c.versions, c.major), c.lists)
            << c.versions.join(",").toStdString() << " " << c.major;
}

// A Shell newer than any version we list: the copy installed for the user
// names it, so that the login that follows loads it.
class UserCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kestrelbay-copy-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root = pattern;
        // Read by GLib once, at its first use in this process.
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
        shipped = root / "shipped";
        std::filesystem::create_directories(shipped);
        std::ofstream(shipped / "extension.js") << "// the extension\n";
        std::ofstream(shipped / "kestrelbay-symbolic.svg") << "<svg/>\n";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void ship(const std::string& metadata) { std::ofstream(shipped / "metadata.json") << metadata; }
    std::filesystem::path userCopy() const {
        return root / "data" / "gnome-shell" / "extensions" / extensionUuid;
    }

    std::filesystem::path root;
    std::filesystem::path shipped;
};

TEST_F(UserCopyTest, ANewerShellIsNamedInTheUserCopy) {
    ship(R"({"uuid": "kestrelbay@kestrelbay.com", "shell-version": ["45", "51"]})");
    EXPECT_EQ(newestListedMajor(shipped), 51);
    std::filesystem::path installedAt;
    std::string error;
    ASSERT_TRUE(installForUser(shipped, 52, installedAt, error)) << error;
    EXPECT_EQ(installedAt, userCopy());
    EXPECT_TRUE(std::filesystem::exists(userCopy() / "extension.js"));
    EXPECT_TRUE(std::filesystem::exists(userCopy() / "kestrelbay-symbolic.svg"));
    EXPECT_TRUE(matchingCopyInstalled(52));
    EXPECT_TRUE(matchingCopyInstalled(45));
    EXPECT_FALSE(matchingCopyInstalled(53));
    std::ifstream metadata(userCopy() / "metadata.json");
    const std::string text((std::istreambuf_iterator<char>(metadata)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("kestrelbay@kestrelbay.com"), std::string::npos) << text;
}

TEST_F(UserCopyTest, ATestedShellGetsTheCopyAsShipped) {
    ship(R"({"shell-version": ["45", "51"]})");
    std::filesystem::path installedAt;
    std::string error;
    ASSERT_TRUE(installForUser(shipped, std::nullopt, installedAt, error)) << error;
    EXPECT_TRUE(matchingCopyInstalled(51));
    EXPECT_FALSE(matchingCopyInstalled(52));
}

TEST_F(UserCopyTest, AnUnreadableShippedCopyInstallsNothing) {
    ship("not json");
    EXPECT_EQ(newestListedMajor(shipped), std::nullopt);
    std::filesystem::path installedAt;
    std::string error;
    EXPECT_FALSE(installForUser(shipped, 52, installedAt, error));
    EXPECT_NE(error.find("metadata"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(userCopy()));
}

// A copy an older Kestrelbay put in the user's folder is older than ours,
// whatever else is there: another extension's folder, a newer copy, or
// metadata that says nothing we can read.
TEST_F(UserCopyTest, TellsACopyFromAnOlderKestrelbay) {
    ship(R"({"uuid": "kestrelbay@kestrelbay.com", "kestrelbay-interface": 2, "shell-version": ["45"]})");
    struct Case {
        const char* userMetadata; // nothing: no copy
        bool older;
    };
    for (const Case& c :
         {Case{nullptr, false},
          Case{R"({"uuid": "kestrelbay@kestrelbay.com", "shell-version": ["45"]})", true},
          Case{R"({"uuid": "kestrelbay@kestrelbay.com", "kestrelbay-interface": 1})", true},
          Case{R"({"uuid": "kestrelbay@kestrelbay.com", "kestrelbay-interface": 2})", false},
          Case{R"({"uuid": "kestrelbay@kestrelbay.com", "kestrelbay-interface": 3})", false},
          Case{R"({"uuid": "kestrelbay@kestrelbay.com", "kestrelbay-interface": "2"})", false},
          Case{R"({"uuid": "someone@else.org"})", false}, Case{"not json", false}}) {
        std::filesystem::remove_all(userCopy());
        if (c.userMetadata) {
            std::filesystem::create_directories(userCopy());
            std::ofstream(userCopy() / "metadata.json") << c.userMetadata;
        }
        EXPECT_EQ(userCopyOlderThan(shipped), c.older) << (c.userMetadata ? c.userMetadata : "no copy");
    }
    // What we ship must say what it offers, or no copy would ever count as older.
    ship(R"({"uuid": "kestrelbay@kestrelbay.com"})");
    std::filesystem::create_directories(userCopy());
    std::ofstream(userCopy() / "metadata.json") << R"({"uuid": "kestrelbay@kestrelbay.com"})";
    EXPECT_FALSE(userCopyOlderThan(shipped));
}

// What Kestrelbay added to the user's GNOME, and what others added beside it,
// in a home of the test's own: GSettings in a key file, no Shell running.
class RemovalTest : public UserCopyTest {
  protected:
    void SetUp() override {
        UserCopyTest::SetUp();
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        // GNOME's schemas are the system's own.
        setenv("XDG_DATA_DIRS", ((root / "system").string() + ":/usr/local/share:/usr/share").c_str(), 1);
        std::filesystem::create_directories(keyfile().parent_path());
        std::ofstream(keyfile()) << "[org/gnome/shell]\n"
                                    "enabled-extensions=['other@example.com', 'kestrelbay@kestrelbay.com', "
                                    "'third@example.com']\n"
                                    "disabled-extensions=['fourth@example.com']\n";
        ship(R"({"uuid": "kestrelbay@kestrelbay.com", "shell-version": ["43", "44"]})");
        other = userCopy().parent_path() / "other@example.com";
        std::filesystem::create_directories(other);
        std::ofstream(other / "metadata.json") << R"({"uuid": "other@example.com"})";
    }

    std::filesystem::path keyfile() const { return root / "config" / "glib-2.0" / "settings" / "keyfile"; }
    std::string settingsText() const {
        std::ifstream file(keyfile());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void install() {
        std::filesystem::path installedAt;
        std::string error;
        ASSERT_TRUE(installForUser(shipped, std::nullopt, installedAt, error)) << error;
    }

    std::filesystem::path other;
};

TEST_F(RemovalTest, RemovesOurCopyAndEntryOnlyAndOnlyOnce) {
    install();
    std::filesystem::create_directories(userCopy().parent_path() / "kestrelbay@kestrelbay.com.new");
    const GnomeRemoval first = removeFromUserGnome();
    EXPECT_EQ(first.removed.size(), 3u);
    EXPECT_TRUE(first.left.empty());
    EXPECT_FALSE(std::filesystem::exists(userCopy()));
    EXPECT_FALSE(std::filesystem::exists(userCopy().parent_path() / "kestrelbay@kestrelbay.com.new"));
    EXPECT_TRUE(std::filesystem::exists(other / "metadata.json"));
    const std::string settings = settingsText();
    EXPECT_NE(settings.find("enabled-extensions=['other@example.com', 'third@example.com']\n"),
              std::string::npos)
        << settings;
    EXPECT_NE(settings.find("disabled-extensions=['fourth@example.com']\n"), std::string::npos) << settings;

    const GnomeRemoval again = removeFromUserGnome();
    EXPECT_TRUE(again.removed.empty());
    EXPECT_TRUE(again.left.empty());
    EXPECT_EQ(settingsText(), settings);
}

struct LeftAloneCase {
    const char* label;
    // Puts something that is not our copy where our copy would be; returns
    // what must still be there afterwards.
    std::filesystem::path (*place)(const std::filesystem::path& where, const std::filesystem::path& root);
};

class LeftAloneTest : public RemovalTest, public ::testing::WithParamInterface<LeftAloneCase> {};

TEST_P(LeftAloneTest, LeavesWhatIsNotOurCopyAndSaysSo) {
    std::filesystem::create_directories(userCopy().parent_path());
    const std::filesystem::path kept = GetParam().place(userCopy(), root);
    const GnomeRemoval removal = removeFromUserGnome();
    ASSERT_EQ(removal.left.size(), 1u);
    EXPECT_NE(removal.left.front().find(userCopy().string()), std::string::npos) << removal.left.front();
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(userCopy())));
    // The entry in the settings is ours whatever the folder holds.
    EXPECT_EQ(removal.removed.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    NotOurs, LeftAloneTest,
    ::testing::Values(
        // A link to a copy elsewhere, even one that names our uuid: neither the link nor what it points to.
        LeftAloneCase{"LinkToOurCopyElsewhere",
                      [](const std::filesystem::path& where, const std::filesystem::path& root) {
                          std::filesystem::create_directories(root / "elsewhere");
                          std::ofstream(root / "elsewhere" / "metadata.json")
                              << R"({"uuid": "kestrelbay@kestrelbay.com"})";
                          std::filesystem::create_directory_symlink(root / "elsewhere", where);
                          return root / "elsewhere" / "metadata.json";
                      }},
        LeftAloneCase{"AnotherUuid",
                      [](const std::filesystem::path& where, const std::filesystem::path&) {
                          std::filesystem::create_directories(where);
                          std::ofstream(where / "metadata.json") << R"({"uuid": "impostor@example.com"})";
                          return where / "metadata.json";
                      }},
        // Our uuid, but through a linked metadata file that lives outside.
        LeftAloneCase{"LinkedMetadata",
                      [](const std::filesystem::path& where, const std::filesystem::path& root) {
                          std::ofstream(root / "outside.json") << R"({"uuid": "kestrelbay@kestrelbay.com"})";
                          std::filesystem::create_directories(where);
                          std::filesystem::create_symlink(root / "outside.json", where / "metadata.json");
                          return root / "outside.json";
                      }},
        LeftAloneCase{"NoMetadata",
                      [](const std::filesystem::path& where, const std::filesystem::path&) {
                          std::filesystem::create_directories(where);
                          std::ofstream(where / "notes.txt") << "mine\n";
                          return where / "notes.txt";
                      }}),
    [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay::gnome
