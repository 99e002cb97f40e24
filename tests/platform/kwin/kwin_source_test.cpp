// The KWin source against a real headless KWin: its script, its naming and
// how it lives through KWin's restarts and its own end.
#include "kwin_fixture.h"
#include "platform/kwin/kwin_activation_source.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const QString pluginName = QStringLiteral("kestrelbay_activations");

class KWinSourceTest : public KWinFixture {
  protected:
    void TearDown() override {
        source.reset();
        KWinFixture::TearDown();
    }

    void startSource(KWinActivationSource::Options options = {}) {
        std::string error;
        source = KWinActivationSource::start(session->bus(), session->runtimeDirectory(), warnings, error,
                                             std::move(options));
        ASSERT_NE(source, nullptr) << error;
        source->addObserver([this](const ActivationNotification& notification) {
            names.push_back(notification.application->localizedName.value_or("(none)"));
        });
        source->run({[this](const std::string& message) { lost = message; },
                     [this](const std::string& message) { states.push_back("paused: " + message); },
                     [this](const std::string& message) { states.push_back("resumed: " + message); }});
    }

    std::vector<std::string> scriptFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(session->runtimeDirectory()))
            if (entry.path().filename().string().starts_with("kestrelbay-kwin-"))
                files.push_back(entry.path().string());
        return files;
    }

    std::ostringstream warnings;
    std::unique_ptr<KWinActivationSource> source;
    std::vector<std::string> names;
    std::optional<std::string> lost;
    std::vector<std::string> states; // pauses and resumptions, as told
};

struct NameCase {
    const char* handle;
    bool xwayland;
    const char* id; // the app id, or the WM_CLASS class of an Xwayland window
    const char* kdeDesktopFile;
    const char* expected;
};

TEST_F(KWinSourceTest, NamesEachApplicationByItsDesktopEntryOrItsOwnIds) {
    const std::vector<NameCase> cases{
        {"editor-window", false, "org.example.Editor", nullptr, "Text Editor"},
        {"viewer-window", false, "ORG.EXAMPLE.VIEWER", nullptr, "Picture Viewer"},
        {"mail-window", false, "mailwindow", nullptr, "Mail Reader"},
        {"stranger-window", false, "org.example.Stranger", nullptr, "org.example.Stranger"},
        // KWin 5 lower-cases the class: the entry's StartupWMClass=MailWindow still matches.
        {"mailx", true, "MailWindow", nullptr, "Mail Reader"},
        {"calcx", true, "CalcPad", nullptr, "Calc Pad"},
        // KWin 5 lower-cases an Xwayland class and KWin 6 does not; a class
        // that names nothing is printed as KWin gives it.
        {"oddx", true, "oddball", nullptr, "oddball"},
        // The desktop file the window names wins over its class.
        {"sketchx", true, "Oddball", "sketcher", "Sketcher Studio"},
    };
    openWayland("start-window", "org.example.Start");
    for (const NameCase& c : cases) {
        if (c.xwayland)
            openX11(c.handle, c.id,
                    c.kdeDesktopFile ? std::optional<std::string>(c.kdeDesktopFile) : std::nullopt);
        else
            openWayland(c.handle, c.id);
    }
    ASSERT_EQ(session->activate({"start-window"}), "start-window");
    startSource();
    // The window already in front when the source starts is not an activation.
    session->runScript("");
    EXPECT_THAT(names, IsEmpty());

    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.handle);
        names.clear();
        ASSERT_EQ(session->activate({c.handle}), c.handle);
        EXPECT_THAT(names, ElementsAre(c.expected));
    }
    EXPECT_EQ(lost, std::nullopt);
}

TEST_F(KWinSourceTest, RecordsApplicationsNotWindowsInOrderEvenInsideOneScriptRun) {
    openWayland("editor-one", "org.example.Editor");
    openWayland("editor-two", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    ASSERT_EQ(session->activate({"editor-one"}), "editor-one");
    startSource();

    struct Step {
        std::vector<std::string> handles; // activated in one script run
        std::vector<std::string> recorded;
    };
    const std::vector<Step> steps{
        {{"editor-two"}, {}},
        {{"viewer"}, {"Picture Viewer"}},
        {{"editor-one", "viewer"}, {"Text Editor", "Picture Viewer"}},
        {{"editor-two", "editor-one", "viewer", "editor-two"},
         {"Text Editor", "Picture Viewer", "Text Editor"}},
        {{"editor-one"}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.handles.front());
        names.clear();
        ASSERT_EQ(session->activate(step.handles), step.handles.back());
        EXPECT_EQ(names, step.recorded);
    }
}

TEST_F(KWinSourceTest, LoadsItsScriptAgainWhenKWinRestarts) {
    openWayland("editor", "org.example.Editor");
    // Long enough for a KWin start on a loaded machine.
    startSource({.goneTimeout = 120s});
    session->stopKWin();
    forgetWindows();
    session->startKWin();
    ASSERT_TRUE(waitFor([&] { return session->isScriptLoaded(pluginName); }));

    openWayland("editor-again", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    ASSERT_EQ(session->activate({"viewer"}), "viewer");
    names.clear();
    ASSERT_EQ(session->activate({"editor-again", "viewer"}), "viewer");
    EXPECT_THAT(names, ElementsAre("Text Editor", "Picture Viewer"));
    EXPECT_EQ(lost, std::nullopt);
}

// KWin gone for longer than the grace period: the source says it paused,
// once, and goes on by itself when a KWin is back; the window in front then
// is where it starts again.
TEST_F(KWinSourceTest, PausesWhileKWinIsGoneAndGoesOnWhenItIsBack) {
    startSource({.goneTimeout = 1s});
    session->stopKWin();
    ASSERT_TRUE(waitFor([&] { return !states.empty(); }));
    forgetWindows();
    session->startKWin();
    openWayland("editor", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    ASSERT_EQ(session->activate({"editor"}), "editor");
    ASSERT_TRUE(waitFor([&] { return states.size() == 2; }, 120s));
    EXPECT_THAT(states[0], HasSubstr("paused: Kestrelbay: KWin left the session bus"));
    EXPECT_THAT(states[1], HasSubstr("resumed: "));
    names.clear();
    ASSERT_EQ(session->activate({"viewer", "editor"}), "editor");
    EXPECT_THAT(names, ElementsAre("Picture Viewer", "Text Editor"));
    EXPECT_EQ(lost, std::nullopt);
}

TEST_F(KWinSourceTest, TakesItsScriptAndFileAwayWhenItEnds) {
    // What a run killed before it could tidy up leaves behind.
    const std::string stalePath = logDirectory + "/stale.js";
    std::ofstream(stalePath) << "print('stale copy');\n";
    QDBusMessage stale = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
        QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
    stale.setArguments({QString::fromStdString(stalePath), pluginName});
    ASSERT_EQ(session->bus().call(stale).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(session->isScriptLoaded(pluginName));

    openWayland("editor", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    startSource();
    ASSERT_EQ(scriptFiles().size(), 1u);
    EXPECT_EQ(std::filesystem::status(scriptFiles().front()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(session->activate({"editor", "viewer"}), "viewer");
    EXPECT_THAT(names, ElementsAre("Text Editor", "Picture Viewer"));

    source.reset();
    EXPECT_FALSE(session->isScriptLoaded(pluginName));
    EXPECT_THAT(scriptFiles(), IsEmpty());
}

// A quit and a start at once: KWin 6.7 deletes an unloaded script only
// later, and refuses a new one under its name until then.
TEST_F(KWinSourceTest, StartsAgainRightAfterItEnds) {
    openWayland("editor", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    ASSERT_EQ(session->activate({"editor"}), "editor");
    startSource();
    source.reset();
    startSource();
    ASSERT_EQ(session->activate({"viewer"}), "viewer");
    EXPECT_THAT(names, ElementsAre("Picture Viewer"));
}

TEST_F(KWinSourceTest, IgnoresReportsFromAnyoneButKWin) {
    openWayland("editor", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    ASSERT_EQ(session->activate({"editor"}), "editor");
    startSource();

    const QString forgerName = QStringLiteral("kestrelbay-forger");
    {
        QDBusConnection forger =
            QDBusConnection::connectToBus(QString::fromStdString(session->busAddress()), forgerName);
        QDBusMessage forged = QDBusMessage::createMethodCall(
            session->bus().baseService(), QLatin1String(KWinActivationSource::objectPath),
            QLatin1String(KWinActivationSource::interfaceName), QStringLiteral("Activated"));
        forged.setArguments({QStringLiteral("org.example.Viewer"), QStringLiteral("viewer"),
                             QStringLiteral("org.example.Viewer"), QStringLiteral("forged"), 1, false});
        // The source answers on this thread's event loop, so the call cannot block it.
        QDBusPendingCall pending = forger.asyncCall(forged);
        ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
        EXPECT_EQ(pending.error().type(), QDBusError::AccessDenied);
    }
    QDBusConnection::disconnectFromBus(forgerName);
    // Even KWin's word counts only in the shape our script gives it.
    session->runScript("callDBus(" + std::string("\"") + session->bus().baseService().toStdString() +
                       "\", \"" + KWinActivationSource::objectPath + "\", \"" +
                       KWinActivationSource::interfaceName + "\", \"Activated\", \"org.example.Viewer\");");
    EXPECT_THAT(names, IsEmpty());
    EXPECT_THAT(warnings.str(), HasSubstr("malformed activation report from KWin"));

    ASSERT_EQ(session->activate({"viewer"}), "viewer");
    EXPECT_THAT(names, ElementsAre("Picture Viewer"));
}

} // namespace
} // namespace kestrelbay::testing
