// How a window's application is named: desktop entries, the fallbacks, and
// what is left of garbage properties.
#include "build_info.h"
#include "child_process.h"
#include "platform/desktop/process_name.h"
#include "platform/safe_text.h"
#include "x11_fixture.h"

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay::testing {
namespace {

// The table is built before any process is started, so rows carry this marker and the test body
// swaps it. A row that leaves the pid unset does not compare equal to it and stays without one. A
// row cannot use 0 as a pid of its own.
constexpr std::uint32_t sleeperPid = 0; // replaced by the pid of a running `sleep`

// Copies each item as its four bytes in the machine's own order, the layout of a format 32
// property: bytes32({1, 2}) gives eight bytes.
std::string bytes32(std::initializer_list<std::uint32_t> items) {
    std::string bytes;
    for (std::uint32_t item : items)
        bytes.append(reinterpret_cast<const char*>(&item), sizeof item);
    return bytes;
}

// An expected value of nullopt is a claim too: the record must then hold no name or no id.
struct NamingCase {
    const char* label;
    WindowSpec spec;
    std::optional<std::string> expectedName;
    std::optional<std::string> expectedId;
    const char* lang = "en_US.UTF-8";
};

// GoogleTest prints parameters with this; without it a failing row would show up as raw bytes.
std::ostream& operator<<(std::ostream& out, const NamingCase& c) {
    return out << c.label;
}

WindowSpec wmClass(std::string instance, std::string className) {
    WindowSpec spec;
    spec.instance = std::move(instance);
    spec.className = std::move(className);
    return spec;
}

// Works on its own copy, so a row can adjust a spec within one expression. The plain function
// pointer accepts only lambdas that capture nothing.
WindowSpec with(WindowSpec spec, void (*change)(WindowSpec&)) {
    change(spec);
    return spec;
}

// U+FFFD, the replacement character, in UTF-8. It has to stay above namingCases, which uses it
// during its own initialization: objects in one file are initialized from top to bottom.
const std::string fffd = "\xEF\xBF\xBD";

const NamingCase namingCases[] = {
    {"GtkApplicationId",
     with(wmClass("editor", "Editor"), [](WindowSpec& s) { s.gtkApplicationId = "org.example.Editor"; }),
     "Text Editor", "org.example.Editor"},
    {"GtkApplicationIdInGerman",
     with(wmClass("editor", "Editor"), [](WindowSpec& s) { s.gtkApplicationId = "org.example.Editor"; }),
     "Texteditor", "org.example.Editor", "de_DE.UTF-8"},
    {"KdeDesktopFile",
     with(wmClass("viewer", "Viewer"), [](WindowSpec& s) { s.kdeDesktopFile = "org.example.Viewer"; }),
     "Picture Viewer", "org.example.Viewer"},
    {"KdeDesktopFileAsPath",
     with(WindowSpec{},
          [](WindowSpec& s) { s.kdeDesktopFile = "/usr/share/applications/org.example.Viewer.desktop"; }),
     "Picture Viewer", "org.example.Viewer"},
    {"WmClassInstanceIsFileId", wmClass("calcpad", "CalcPad"), "Calc Pad", "calcpad"},
    {"WmClassLowercasedIsFileId", wmClass("sketch-bin", "Sketcher"), "Sketcher Studio", "sketcher"},
    {"StartupWmClass", wmClass("mail-bin", "MailWindow"), "Mail Reader", "org.example.Mail"},
    {"StartupWmClassInGerman", wmClass("mail-bin", "MailWindow"), "Postleser", "org.example.Mail",
     "de_DE.UTF-8"},
    {"GtkIdWithoutEntryFallsToWmClass",
     with(wmClass("calcpad", "CalcPad"), [](WindowSpec& s) { s.gtkApplicationId = "org.example.Missing"; }),
     "Calc Pad", "calcpad"},
    {"EntryHiddenByGioFallsBack", wmClass("ghost", "Ghost"), "Ghost", "ghost"},
    // What Qt gives our windows (the instance is the binary's file name), and
    // a class that only starts like ours; no entry of ours is installed.
    {"OurWmClassWithoutOurEntry", wmClass("kestrelbay", "Kestrelbay"), "Kestrelbay", applicationId},
    {"OurClassUnderAnotherFileName", wmClass("kestrelbay-dev", "Kestrelbay"), "Kestrelbay", applicationId},
    {"ClassStartingLikeOurs", wmClass("kestrelbay-helper", "KestrelbayHelper"), "KestrelbayHelper",
     "kestrelbay-helper"},
    {"WmClassFallback", wmClass("unlisted", "Unlisted"), "Unlisted", "unlisted"},
    {"InstanceOnlyTakesProcessName",
     with(wmClass("onlyinstance", ""), [](WindowSpec& s) { s.pid = sleeperPid; }), "sleep", "onlyinstance"},
    {"ProcessName", with(WindowSpec{}, [](WindowSpec& s) { s.pid = sleeperPid; }), "sleep", std::nullopt},
    {"PidOutOfRange", with(WindowSpec{}, [](WindowSpec& s) { s.pid = 0x7FFFFFFF; }), std::nullopt,
     std::nullopt},
    {"Nothing", WindowSpec{}, std::nullopt, std::nullopt},

    // Garbage other clients may write.
    {"WmClassOfWrongType",
     with(WindowSpec{},
          [](WindowSpec& s) {
              // A valid pid beside the bad class: the name must come from the process, while the
              // id stays empty.
              s.pid = sleeperPid;
              s.raw = {{"WM_CLASS", "INTEGER", 32, bytes32({1, 2})}};
          }),
     "sleep", std::nullopt},
    {"WmClassOfWrongFormat",
     with(WindowSpec{},
          [](WindowSpec& s) {
              // The explicit length keeps the embedded NULs; from a bare literal the string would
              // end after "ab". Six bytes also make three whole 16-bit units.
              s.raw = {{"WM_CLASS", "STRING", 16, std::string("ab\0Cd\0", 6)}};
          }),
     std::nullopt, std::nullopt},
    {"WmClassWithoutTerminator",
     with(WindowSpec{},
          [](WindowSpec& s) {
              // With no NUL the whole value counts as the instance. That gives an id, but there is
              // no class and no pid to take a name from.
              s.raw = {{"WM_CLASS", "STRING", 8, "lonely"}};
          }),
     std::nullopt, "lonely"},
    {"WmClassEmpty",
     with(WindowSpec{},
          [](WindowSpec& s) {
              s.raw = {{"WM_CLASS", "STRING", 8, ""}};
          }),
     std::nullopt, std::nullopt},
    {"WmClassHugeIsCapped",
     with(WindowSpec{},
          [](WindowSpec& s) {
              // The instance alone is 1048576 bytes, so the class "Huge" lies beyond the cap and
              // yields no name. The id is the instance cut to maxTextBytes.
              s.raw = {{"WM_CLASS", "STRING", 8, std::string(1 << 20, 'i') + std::string("\0Huge\0", 6)}};
          }),
     std::nullopt, std::string(maxTextBytes, 'i')},
    {"WmClassInvalidUtf8", wmClass("bad", "Bad\xFF\xFEName"), "Bad" + fffd + fffd + "Name", "bad"},
    {"WmClassLineBreak", wmClass("two", "Two\nLines"), "Two" + fffd + "Lines", "two"},
    {"GtkIdOfWrongTypeIgnored",
     with(wmClass("unlisted", "Unlisted"),
          [](WindowSpec& s) {
              s.raw = {{"_GTK_APPLICATION_ID", "CARDINAL", 32, bytes32({7})}};
          }),
     "Unlisted", "unlisted"},
    {"GtkIdHugeIgnored",
     with(wmClass("unlisted", "Unlisted"),
          [](WindowSpec& s) { s.gtkApplicationId = std::string(100000, 'g'); }),
     "Unlisted", "unlisted"},
    {"GtkIdPathTraversalIgnored",
     with(wmClass("unlisted", "Unlisted"),
          [](WindowSpec& s) { s.gtkApplicationId = "../../applications/calcpad"; }),
     "Unlisted", "unlisted"},
    {"PidOfWrongFormat",
     with(WindowSpec{},
          [](WindowSpec& s) {
              // Four bytes, as long as one genuine 32-bit pid, so the length alone does not give
              // it away; the format does.
              s.raw = {{"_NET_WM_PID", "CARDINAL", 8, "abcd"}};
          }),
     std::nullopt, std::nullopt},
    {"PidWithTwoValues",
     with(WindowSpec{},
          [](WindowSpec& s) {
              // Pid 1 exists on a running system, so taking the first of the two values could
              // produce a name where none is expected.
              s.raw = {{"_NET_WM_PID", "CARDINAL", 32, bytes32({1, 1})}};
          }),
     std::nullopt, std::nullopt},
    {"PidOfAnotherHost",
     with(WindowSpec{},
          [](WindowSpec& s) {
              // The pid is that of a live local process, so only the foreign host name keeps
              // "sleep" out of the record.
              s.pid = sleeperPid;
              s.raw = {{"WM_CLIENT_MACHINE", "STRING", 8, "elsewhere.invalid"}};
          }),
     std::nullopt, std::nullopt},
};

class NamingTest : public X11Test, public ::testing::WithParamInterface<NamingCase> {
  protected:
    // LANG belongs to the whole test process, so a German row would otherwise leak into later
    // tests. This also runs when an ASSERT has left the body early.
    void TearDown() override {
        X11Test::TearDown();
        setenv("LANG", "en_US.UTF-8", 1);
    }
};

TEST_P(NamingTest, NamesTheApplicationOfTheActivatedWindow) {
    const NamingCase& c = GetParam();
    // Set before connectSource(), so the source does all its work under the row's language.
    setenv("LANG", c.lang, 1);
    ChildProcess sleeper({"sleep", "60"}, {});
    // posix_spawn returns once the child's exec has begun, a moment before
    // the kernel gives it its new name.
    ASSERT_TRUE(
        client->waitUntil([&] { return processName(static_cast<std::uint32_t>(sleeper.pid())) == "sleep"; },
                          std::chrono::seconds(10)));
    // The parameter is const and shared, so the pid is filled in on a copy.
    WindowSpec spec = c.spec;
    if (spec.pid == sleeperPid)
        spec.pid = static_cast<std::uint32_t>(sleeper.pid());
    connectSource();
    client->activate(map(spec));
    ASSERT_TRUE(waitForRecords(1));
    // Guards the index below and also fails if mapping and activating one window were recorded as
    // two activations.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].localizedName, c.expectedName);
    EXPECT_EQ(recorded[0].bundleIdentifier, c.expectedId);
}

// The labels become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Windows, NamingTest, ::testing::ValuesIn(namingCases),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay::testing
