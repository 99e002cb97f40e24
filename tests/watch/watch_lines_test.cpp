// The watch's two formats, a line for a person and a JSON object for a
// script, for ordinary and hostile values.
#include "watch/json_string.h"
#include "watch/watch_lines.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

const LocalTime noon{2026, 12, 15, 12, 3, 4, 56, 3600};

// The base from which several cases take values away or replace them, so a change here alters the
// expected lines of "Everything", "PidWithoutProcess" and "Sandboxed".
WatchEvent full() {
    WatchEvent event;
    event.time = noon;
    event.name = "Text Editor";
    event.id = "org.example.Editor";
    event.quickSwitch = true;
    event.pid = 4242;
    event.process =
        ProcessDetails{"/usr/bin/editor", {"editor", "--new", "my file.txt"}, std::nullopt, std::nullopt};
    event.title = "my file.txt - Editor";
    return event;
}

// One event with both of its expected lines, so each case runs once as text and once as JSON.
struct LineCase {
    const char* label;
    WatchEvent event;
    const char* text;
    const char* json;
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.label; }
};

// Takes the event by value and returns the altered copy, which lets a table entry be written as
// one expression.
WatchEvent with(WatchEvent event, auto change) {
    change(event);
    return event;
}

class WatchLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(WatchLinesTest, TextLine) {
    EXPECT_EQ(textLine(GetParam().event), GetParam().text);
}
TEST_P(WatchLinesTest, JsonLine) {
    EXPECT_EQ(jsonLine(GetParam().event), GetParam().json);
}

// In the text line a value with a space is put in quotes, as is the command line, whose arguments
// are quoted a second time for a shell. JSON keeps the arguments as separate elements and always
// writes quickSwitch, where the text has just a star or nothing. The raw strings use the delimiter
// j because the text )" occurs inside one of them and would end a plain raw string.
INSTANTIATE_TEST_SUITE_P(
    Events, WatchLinesTest,
    ::testing::Values(
        LineCase{
            "Everything", full(),
            R"j(12:03:04.056 "Text Editor" * id=org.example.Editor pid=4242 exe=/usr/bin/editor )j"
            R"j(cmd="editor --new 'my file.txt'" title="my file.txt - Editor")j",
            R"j({"time":"2026-12-15T12:03:04.056+01:00","name":"Text Editor","id":"org.example.Editor",)j"
            R"j("quickSwitch":true,"pid":4242,"executable":"/usr/bin/editor",)j"
            R"j("commandLine":["editor","--new","my file.txt"],"title":"my file.txt - Editor"})j"},
        // wlroots: names only. The line shows the tray's fallbacks, the JSON leaves the values out.
        LineCase{"NothingButTheTime", with(WatchEvent{}, [](WatchEvent& e) { e.time = noon; }),
                 "12:03:04.056 Unknown id=unknown.app",
                 R"j({"time":"2026-12-15T12:03:04.056+01:00","quickSwitch":false})j"},
        // A pid whose process could not be read (another user's) stands alone.
        LineCase{
            "PidWithoutProcess",
            with(full(),
                 [](WatchEvent& e) {
                     // The pid stays, so the line must still show it without exe or cmd.
                     e.process.reset();
                     e.title.reset();
                 }),
            R"j(12:03:04.056 "Text Editor" * id=org.example.Editor pid=4242)j",
            R"j({"time":"2026-12-15T12:03:04.056+01:00","name":"Text Editor","id":"org.example.Editor",)j"
            R"j("quickSwitch":true,"pid":4242})j"},
        LineCase{
            "Sandboxed",
            with(full(),
                 [](WatchEvent& e) {
                     // The empty argument list leaves out cmd and commandLine altogether. The
                     // third value appears as flatpak, before exe in the text but after executable
                     // in the JSON.
                     e.process = ProcessDetails{"/app/bin/calc", {}, "org.gnome.Calculator", std::nullopt};
                     e.title.reset();
                     e.quickSwitch = false;
                 }),
            R"j(12:03:04.056 "Text Editor" id=org.example.Editor pid=4242 flatpak=org.gnome.Calculator )j"
            R"j(exe=/app/bin/calc)j",
            R"j({"time":"2026-12-15T12:03:04.056+01:00","name":"Text Editor","id":"org.example.Editor",)j"
            R"j("quickSwitch":false,"pid":4242,"executable":"/app/bin/calc","flatpak":"org.gnome.Calculator"})j"},
        // Texts a client chose: quotes, backslashes, line breaks, a NUL, invalid
        // UTF-8, the line separator. Each line stays one line; the JSON stays valid.
        LineCase{"HostileTexts",
                 with(WatchEvent{},
                      [](WatchEvent& e) {
                          // The offset is -19800 seconds, which must be written as -05:30, with
                          // the minutes counted away from zero.
                          e.time = LocalTime{2026, 1, 2, 3, 4, 5, 6, -(5 * 3600 + 30 * 60)};
                          e.name = std::string("a\"b\\c\nd\0e", 9);
                          e.id = "x=y";
                          // \xC3 announces a second byte, but "(" cannot be one: the lone byte
                          // becomes U+FFFD and the bracket stays. In the expected text the literal
                          // is split after \xBD, since a following d would be read as part of the
                          // hex number.
                          e.title = "bad\xC3(\xE2\x80\xA8tab\there\x7F";
                          // The quote in it's is closed, escaped and reopened for the shell, and
                          // the backslash is then doubled by the quotes around cmd. The empty
                          // argument has to remain visible as ''.
                          e.process = ProcessDetails{std::nullopt, {"it's", "$(rm -rf ~)", ""}, {}, {}};
                      }),
                 "03:04:05.006 \"a\\\"b\\\\c\xEF\xBF\xBD"
                 "d\" id=\"x=y\" cmd=\"'it'\\\\''s' '$(rm -rf ~)' ''\" "
                 "title=bad\xEF\xBF\xBD(\xE2\x80\xA8tab\xEF\xBF\xBDhere\xEF\xBF\xBD",
                 R"j({"time":"2026-01-02T03:04:05.006-05:30","name":"a\"b\\c\nd\u0000e","id":"x=y",)j"
                 R"j("quickSwitch":false,"commandLine":["it's","$(rm -rf ~)",""],)j"
                 R"j("title":"bad\ufffd(\u2028tab\there\u007f"})j"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(JsonString, EscapesEveryControlCharacter) {
    for (int c = 0; c < 0x20; ++c) {
        std::string out;
        // The length of 1 matters for c = 0, which gives a string holding one NUL and not an empty
        // one.
        appendJsonString(out, std::string(1, static_cast<char>(c)));
        EXPECT_EQ(out.front(), '"');
        EXPECT_EQ(out.back(), '"');
        EXPECT_EQ(out[1], '\\') << "control character " << c << " passed through";
    }
    std::string out;
    // The first four bytes are a valid character, U+1F426, and pass unchanged. ED A0 80 would
    // encode the surrogate U+D800, which UTF-8 forbids, so each of its three bytes is replaced.
    appendJsonString(out, "\xF0\x9F\x90\xA6 \xED\xA0\x80");
    EXPECT_EQ(out, "\"\xF0\x9F\x90\xA6 \\ufffd\\ufffd\\ufffd\"") << "a surrogate is no character";
}

TEST(LocalTime, FollowsTheTimeZone) {
    const char* saved = getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string before = saved ? saved : "";
    // POSIX zones count the other way round: -5:30 lies east of UTC, so 12:00 UTC becomes 17:30
    // with the offset +05:30.
    setenv("TZ", "XYZ-5:30", 1);
    tzset();
    const LocalTime time = localTimeOf(1765800000.25);
    EXPECT_EQ(isoText(time), "2025-12-15T17:30:00.250+05:30");
    EXPECT_EQ(clockText(time), "17:30:00.250");
    // Unset and empty are different states of TZ, so the pointer decides which one to restore. The
    // checks above are EXPECT, not ASSERT, so a failure still gets here.
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library take up the restored zone for the tests that follow in this process.
    tzset();
}

} // namespace
} // namespace kestrelbay
