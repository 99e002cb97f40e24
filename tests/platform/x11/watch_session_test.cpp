// The real binary in watch mode under Xvfb and openbox: its lines, and the
// process it names for windows whose clients lie about theirs. The windows
// are the test's own, so their real process is this one.
#include "kestrelbay_process.h"
#include "test_client.h"
#include "test_environment.h"
#include "x11_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <thread>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

std::string hostName() {
    std::array<char, 256> name{};
    gethostname(name.data(), name.size() - 1);
    return name.data();
}

const std::string ownPid = std::to_string(getpid());
const std::string ownExecutable = std::filesystem::read_symlink("/proc/self/exe").string();

// What a window says about itself; the watch must not take its word for its process.
WindowSpec window(const std::string& instance, const std::string& className, std::optional<std::uint32_t> pid,
                  std::optional<std::string> machine, std::vector<RawProperty> raw = {}) {
    WindowSpec spec;
    spec.instance = instance;
    spec.className = className;
    // Named through its entry like a GTK application (the other classes match entries of their own).
    if (instance == "editor")
        spec.gtkApplicationId = "org.example.Editor";
    spec.pid = pid;
    if (machine)
        raw.push_back(RawProperty{"WM_CLIENT_MACHINE", "STRING", 8, *machine});
    spec.raw = std::move(raw);
    return spec;
}

class WatchSessionTest : public ::testing::Test {
  protected:
    void startDesktop(const std::vector<std::string>& serverArguments = {}) {
        logDirectory = TestEnvironment::current().makeDirectory("watch");
        session = std::make_unique<X11Session>(logDirectory, serverArguments);
        session->startWindowManager();
        client = std::make_unique<TestClient>(session->display());
    }
    void TearDown() override {
        if (app.running()) {
            EXPECT_EQ(app.stop(SIGINT, 20s), 0) << log();
        }
    }

    void startWatch(const std::vector<std::string>& flags) {
        app = startKestrelbay(session->clientOptions(logDirectory + "/watch.log"), flags);
        // Said on standard error once it watches; no switch before then can count.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (log().find("watching application switches (X11)") == std::string::npos) {
            ASSERT_TRUE(app.running()) << log();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << log();
            std::this_thread::sleep_for(20ms);
        }
    }
    std::string log() const { return TestEnvironment::readFile(logDirectory + "/watch.log"); }

    std::string switchTo(xcb_window_t target) {
        client->activate(target);
        EXPECT_TRUE(client->waitActive(target));
        return app.output().next(20s).value_or("(no line)");
    }

    std::string logDirectory;
    std::unique_ptr<X11Session> session;
    std::unique_ptr<TestClient> client;
    ChildProcess app;
};

TEST_F(WatchSessionTest, LinesNameTheRealProcess) {
    startDesktop();
    const xcb_window_t start = client->map(window("start", "Start", std::nullopt, std::nullopt));
    // Claims to be init, on this host.
    const xcb_window_t editor =
        client->map(window("editor", "Editor", 1, hostName(),
                           {RawProperty{"_NET_WM_NAME", "UTF8_STRING", 8, "Draft \xE2\x80\x94 notes.txt"}}));
    // Says nothing of its process; its title is Latin-1.
    const xcb_window_t mail = client->map(window("mail-bin", "MailWindow", std::nullopt, std::nullopt,
                                                 {RawProperty{"WM_NAME", "STRING", 8, "Caf\xE9 \"menu\""}}));
    // A client of another host: its pid means nothing here.
    const xcb_window_t remote = client->map(window("calcpad", "CalcPad", getpid(), "elsewhere.example"));
    client->activate(start);
    ASSERT_TRUE(client->waitActive(start));
    startWatch({"--watch"});

    const std::string time = R"(^[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9]{3} )";
    const std::string process = " pid=" + ownPid + " exe=" + ownExecutable + " cmd=";
    EXPECT_THAT(switchTo(editor),
                ContainsRegex(time + "\"Text Editor\" id=org\\.example\\.Editor pid=" + ownPid +
                              " exe=.* cmd=.* title=\"Draft \xE2\x80\x94 notes\\.txt\"$"));
    const std::string mailLine = switchTo(mail);
    EXPECT_THAT(mailLine, ContainsRegex(time + "\"Mail Reader\" \\* id=org\\.example\\.Mail pid="));
    EXPECT_THAT(mailLine, HasSubstr(process));
    EXPECT_THAT(mailLine, HasSubstr(" title=\"Caf\xC3\xA9 \\\"menu\\\"\""));
    const std::string remoteLine = switchTo(remote);
    EXPECT_THAT(remoteLine, ContainsRegex(time + "\"Calc Pad\" \\* id=calcpad$"));
    // The same application again prints nothing; the next switch does.
    client->activate(start);
    ASSERT_TRUE(client->waitActive(start));
    EXPECT_THAT(app.output().next(20s).value_or("(no line)"),
                ContainsRegex(time + "Start \\* id=start pid=" + ownPid));
    EXPECT_EQ(app.stop(SIGINT, 20s), 0) << log();
    // Its pipe is closed now: anything left is a line too many.
    EXPECT_EQ(app.output().next(20s), std::nullopt);
}

TEST_F(WatchSessionTest, JsonObjectsLeaveOutWhatIsNotKnown) {
    startDesktop();
    const xcb_window_t start = client->map(window("start", "Start", std::nullopt, std::nullopt));
    const xcb_window_t editor = client->map(window("editor", "Editor", 1, hostName()));
    const xcb_window_t remote = client->map(window("calcpad", "CalcPad", getpid(), "elsewhere.example"));
    client->activate(start);
    ASSERT_TRUE(client->waitActive(start));
    startWatch({"--watch", "--json"});
    const std::string editorLine = switchTo(editor);
    EXPECT_THAT(editorLine,
                ContainsRegex(R"(^\{"time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\.[0-9]{3}\+00:00",)"
                              R"("name":"Text Editor","id":"org\.example\.Editor","quickSwitch":false,)"
                              R"("pid":)" +
                              ownPid + R"(,"executable":")"));
    EXPECT_THAT(editorLine, HasSubstr(R"("executable":")" + ownExecutable + R"(","commandLine":[")"));
    EXPECT_THAT(editorLine, ::testing::Not(HasSubstr("title")));
    EXPECT_THAT(switchTo(remote), ContainsRegex(R"(^\{"time":"[^"]+","name":"Calc Pad","id":"calcpad",)"
                                                R"("quickSwitch":true\}$)"));
}

// A server without X-Resource keeps no record of its clients' processes:
// then, and only then, a client's own _NET_WM_PID counts, if it says it runs here.
TEST_F(WatchSessionTest, WithoutXResourceOnlyALocalClaimCounts) {
    startDesktop({"-extension", "X-Resource"});
    const xcb_window_t start = client->map(window("start", "Start", std::nullopt, std::nullopt));
    const xcb_window_t local = client->map(window("editor", "Editor", getpid(), hostName()));
    const xcb_window_t unsaid = client->map(window("mail-bin", "MailWindow", getpid(), std::nullopt));
    const xcb_window_t remote = client->map(window("calcpad", "CalcPad", getpid(), "elsewhere.example"));
    client->activate(start);
    ASSERT_TRUE(client->waitActive(start));
    startWatch({"--watch"});
    EXPECT_THAT(switchTo(local), HasSubstr("id=org.example.Editor pid=" + ownPid + " exe=" + ownExecutable));
    EXPECT_THAT(switchTo(unsaid), ::testing::EndsWith("id=org.example.Mail"));
    EXPECT_THAT(switchTo(remote), ::testing::EndsWith("id=calcpad"));
}

} // namespace
} // namespace kestrelbay::testing
