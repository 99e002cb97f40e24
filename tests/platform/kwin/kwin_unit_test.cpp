// The parts of the KWin source that need no KWin: naming, the script's
// text and the file it is written to.
#include "build_info.h"
#include "platform/kwin/kwin_activation_source.h"
#include "platform/kwin/kwin_script.h"
#include "platform/kwin/kwin_window.h"
#include "test_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kestrelbay {
namespace {

using ::testing::HasSubstr;
using testing::TestEnvironment;

struct NamingCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    // Filled by position: the class first, the desktop file third, the title fourth, then the pid
    // and whether the client merely claimed it.
    KWinWindow window;
    // Name, id and pid in that order; what a case leaves out keeps its default.
    RunningApplication expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in NamingCase's namespace.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const NamingCase& c, std::ostream* out) {
    *out << c.label;
}

class KWinNamingTest : public ::testing::TestWithParam<NamingCase> {};

// Names such as "Text Editor" are not in the window: they come from the desktop entries the index
// finds, so the test environment has to provide those.
TEST_P(KWinNamingTest, NamesTheApplication) {
    DesktopEntryIndex entries;
    EXPECT_EQ(identityForKWinWindow(entries, GetParam().window), GetParam().expected);
}

// Read from the kernel and not from argv[0], because Linux cuts this name to 15 characters. It
// stands above the table because the table copies it.
const std::string ownName = [] {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}();

// The cases pin an order: desktop file, then class, then process name. An unknown desktop file
// gives way to a class, so org.example.Missing with calcpad yields "Calc Pad"; without a class it
// serves as name and id itself. A title alone names nothing. In the last case the line break
// becomes U+FFFD, whose UTF-8 bytes are written out; the literal is split there because the c of
// "class" would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Windows, KWinNamingTest,
    ::testing::Values(NamingCase{"DesktopFileNameFirst",
                                 {"mailwindow", "", "org.example.Editor", "", 0},
                                 {"Text Editor", "org.example.Editor"}},
                      NamingCase{"DesktopFileNameWithSuffixOrPath",
                                 {"", "", "/usr/share/applications/calcpad.desktop", "", 0},
                                 {"Calc Pad", "calcpad"}},
                      NamingCase{"ClassWhenTheDesktopFileIsUnknown",
                                 {"calcpad", "", "org.example.Missing", "", 0},
                                 {"Calc Pad", "calcpad"}},
                      NamingCase{"LowerCasedClassMatchesStartupWmClass",
                                 {"mailwindow", "mail-bin", "", "", 0},
                                 {"Mail Reader", "org.example.Mail"}},
                      NamingCase{"IdInAnotherCase",
                                 {"ORG.EXAMPLE.VIEWER", "", "", "", 0},
                                 {"Picture Viewer", "org.example.Viewer"}},
                      // Ours, as Qt's Wayland platform shows it to KWin; no entry of ours is installed.
                      NamingCase{"OurWindowWithoutOurEntry",
                                 {applicationId, "kestrelbay", applicationId, "", 0},
                                 {"Kestrelbay", applicationId}},
                      NamingCase{
                          "UnknownClassAsItIs", {"oddball", "odd", "", "Title", 0}, {"oddball", "oddball"}},
                      NamingCase{"UnknownDesktopFileWithoutClass",
                                 {"", "", "org.example.Missing", "", 0},
                                 {"org.example.Missing", "org.example.Missing"}},
                      NamingCase{"ProcessNameLast",
                                 {"", "", "", "Title", static_cast<std::uint32_t>(getpid())},
                                 {ownName, std::nullopt, getpid()}},
                      // An X11 client's claim still names its window, but is no process to show.
                      NamingCase{"ClaimedPidNamesButIsNotShown",
                                 {"", "", "", "Title", static_cast<std::uint32_t>(getpid()), true},
                                 {ownName, std::nullopt}},
                      NamingCase{"NothingAtAll", {"", "", "", "Title", 0}, {std::nullopt, std::nullopt}},
                      NamingCase{"ControlCharactersCleaned",
                                 {"bad\nclass", "", "", "", 0},
                                 {"bad\xEF\xBF\xBD"
                                  "class",
                                  "bad\xEF\xBF\xBD"
                                  "class"}}),
    [](const auto& param) { return std::string(param.param.label); });

// The same text goes to either Plasma version and picks its API when it runs, so both signal names
// must be in it.
TEST(KWinScript, EmbedsItsTargetAndServesBothPlasmaApis) {
    const std::optional<std::string> script = activationScript(
        {":1.42", "/com/kestrelbay/Kestrelbay/Activations", "com.kestrelbay.Kestrelbay.Activations"});
    // Fatal on failure, since the lines below dereference the optional.
    ASSERT_TRUE(script);
    EXPECT_THAT(*script, HasSubstr("service: \":1.42\""));
    EXPECT_THAT(*script, HasSubstr("workspace.windowActivated.connect"));
    EXPECT_THAT(*script, HasSubstr("workspace.clientActivated.connect"));
}

// Target names are refused and not escaped: the result is empty for an empty name and for one with
// a quote, a line break or a backslash.
TEST(KWinScript, RefusesNamesThatWouldBreakOutOfTheScript) {
    for (const char* service : {"", ":1.42\"); evil(); (\"", ":1.42\n", ":1.42\\"})
        EXPECT_FALSE(activationScript({service, "/a", "a.b"})) << service;
}

// The caption is ours, but the script must hold any text as data: a quote, a
// backslash or a line break in it must not end its string.
TEST(KWinScript, RaiseScriptKeepsAnyCaptionInsideItsString) {
    const ScriptTarget target{":1.42", "/com/kestrelbay/Kestrelbay/Activations",
                              "com.kestrelbay.Kestrelbay.Activations"};
    const std::optional<std::string> script =
        raiseScript(target, "raise_1", 4321, "a\"b\\c\n\"); evil(); (\"");
    ASSERT_TRUE(script);
    EXPECT_THAT(*script, HasSubstr(R"(pid: 4321, caption: "a\"b\\c\u000a\"); evil(); (\""})"));
    EXPECT_THAT(*script, HasSubstr("workspace.activeWindow = window"));
    EXPECT_THAT(*script, HasSubstr("workspace.activeClient = window"));
    // Unlike the caption, a plugin name with a quote in it is refused.
    EXPECT_FALSE(raiseScript(target, "raise\"); evil(); (\"", 4321, "About"));
}

// The tray's script has one name, so that a copy an earlier run left is
// replaced; a watch beside it takes a name of its own, as no other instance has.
TEST(KWinPluginName, IsFixedForTheTrayAndMadeOfTheBusNameBesideIt) {
    KWinActivationSource::Options tray;
    KWinActivationSource::Options watch;
    watch.besideTray = true;
    EXPECT_EQ(KWinActivationSource::pluginName(tray, QStringLiteral(":1.42")).toStdString(),
              "kestrelbay_activations");
    // The colon and the dot of :1.42 each turn into an underscore, giving _1_42; with the
    // underscore that ends the prefix, two stand in a row.
    EXPECT_EQ(KWinActivationSource::pluginName(watch, QStringLiteral(":1.42")).toStdString(),
              "kestrelbay_watch__1_42");
    // A bus gives each connection a unique name of its own, so two watches cannot collide.
    EXPECT_NE(KWinActivationSource::pluginName(watch, QStringLiteral(":1.43")),
              KWinActivationSource::pluginName(watch, QStringLiteral(":1.42")));
}

TEST(PrivateFile, IsCreatedForTheUserAloneAndRemovedAfterwards) {
    const std::string directory = TestEnvironment::current().makeDirectory("private");
    std::string error;
    std::string path;
    {
        // The inner block bounds the file's life: leaving it destroys the PrivateFile, which
        // removes the file from disk. The path is copied out for the check afterwards.
        std::optional<PrivateFile> file = PrivateFile::create(directory, "script-", "text", error);
        ASSERT_TRUE(file) << error;
        path = file->path();
        struct stat status {};
        // lstat does not follow links, so S_ISREG below shows that the path is itself a regular
        // file and not a link to one.
        ASSERT_EQ(lstat(path.c_str(), &status), 0);
        // The mask strips the file type bits and leaves the permissions: reading and writing for
        // the owner, nothing for group or others.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(TestEnvironment::readFile(path), "text");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PrivateFile, RefusesFoldersOthersCanWriteToOrThatAreLinks) {
    const std::string open = TestEnvironment::current().makeDirectory("open");
    // Set with chmod because the umask does not apply to it, so the folder really is writable by
    // everyone.
    chmod(open.c_str(), 0777);
    const std::string link = open + "-link";
    // The target is an ordinary new folder, so the link itself is the reason for the refusal.
    std::filesystem::create_directory_symlink(TestEnvironment::current().makeDirectory("target"), link);
    for (const std::string& directory : {open, link, std::string("relative/dir"), std::string()}) {
        // Fresh for each folder, so that a message from an earlier refusal cannot satisfy the
        // check for this one.
        std::string error;
        EXPECT_FALSE(PrivateFile::create(directory, "script-", "text", error)) << directory;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace kestrelbay
