// The menu offered on a private session bus, called as the desktop's panel
// calls it and as any other client could: what each may read and run, and
// who hears of a change.
#include "platform/qt/menu_export.h"
#include "support/menu_entries.h"
#include "support/qstring_printer.h"
#include "test_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using testing::menuEntry;

MenuModel menu(const std::string& count = "Monitoring Active \u2022 0 events") {
    return {menuEntry(count, Command::None, false), testing::menuSeparator(),
            menuEntry("Show Events & Stats", Command::ShowEvents),
            menuEntry("Quit Kestrelbay", Command::Quit)};
}

struct Chosen final : MenuEvents {
    void menuOpened() override {}
    void menuClosed() override {}
    void chosen(Command command) override { commands.push_back(command); }
    std::vector<Command> commands;
};

// Counts the MenuChanged signals one connection receives.
class ChangeCounter : public QObject {
    Q_OBJECT

  public:
    int count = 0;

  public Q_SLOTS:
    void changed() { ++count; }
};

// A private bus, Kestrelbay's connection with the menu on it, the panel's
// and a stranger's.
struct MenuOnBus {
    MenuOnBus()
        : bus({"bus", "--log-dir", logs.path().toStdString()}, logs.filePath("bus.log").toStdString()),
          address(QString::fromStdString(bus.variable("DBUS_SESSION_BUS_ADDRESS"))),
          ours(QDBusConnection::connectToBus(address, QStringLiteral("ours"))),
          panel(QDBusConnection::connectToBus(address, QStringLiteral("panel"))),
          stranger(QDBusConnection::connectToBus(address, QStringLiteral("stranger"))) {
        QString error;
        exported = MenuExport::start(
            ours, [this](const QString& caller) { return caller == panel.baseService(); }, error);
        if (!exported)
            throw std::runtime_error(error.toStdString());
        exported->setModel(menu());
        exported->setEvents(&chosen);
        for (auto& [connection, counter] :
             {std::pair{&panel, &panelChanges}, std::pair{&stranger, &strangerChanges}})
            connection->connect(QString(), QString::fromLatin1(MenuExport::objectPath),
                                QString::fromLatin1(MenuExport::interfaceName), QStringLiteral("MenuChanged"),
                                counter, SLOT(changed()));
    }
    ~MenuOnBus() {
        exported.reset();
        for (const char* name : {"ours", "panel", "stranger"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }

    // Calls a method of the menu from a connection and waits for the answer,
    // while this thread goes on answering for our side.
    QDBusMessage call(QDBusConnection& from, const char* method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            ours.baseService(), QString::fromLatin1(MenuExport::objectPath),
            QString::fromLatin1(MenuExport::interfaceName), QString::fromLatin1(method));
        message.setArguments(arguments);
        QDBusPendingCall pending = from.asyncCall(message, 10000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 15000))
            throw std::runtime_error(std::string(method) + " got no answer");
        return pending.reply();
    }
    ExportedEntryList entries(QDBusConnection& from) {
        const QDBusMessage reply = call(from, "GetMenu");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return {};
        return qdbus_cast<ExportedEntryList>(reply.arguments().first());
    }

    QTemporaryDir logs;
    testing::TestDesktop bus;
    QString address;
    QDBusConnection ours;
    QDBusConnection panel;
    QDBusConnection stranger;
    Chosen chosen;
    ChangeCounter panelChanges;
    ChangeCounter strangerChanges;
    std::unique_ptr<MenuExport> exported;
};

TEST(MenuExport, ThePanelReadsTheMenuAndNobodyElse) {
    MenuOnBus m;
    const ExportedEntryList entries = m.entries(m.panel);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[2],
              (ExportedEntry{3, false, QStringLiteral("Show Events & Stats"), true, false, false}));

    const QDBusMessage refused = m.call(m.stranger, "GetMenu");
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), QString::fromLatin1(MenuExport::accessDenied));
}

// What a click on an entry runs, and who may click.
struct ClickCase {
    const char* label;
    bool fromPanel;
    uint id;
    bool shown;        // the item is shown: clicks go somewhere
    const char* error; // empty when the click runs the entry
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.label;
}

class ClickOverTheBus : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickOverTheBus, RunsOnlyAnEnabledEntryForThePanel) {
    const ClickCase& c = GetParam();
    MenuOnBus m;
    if (!c.shown)
        m.exported->setEvents(nullptr);
    const QDBusMessage reply =
        m.call(c.fromPanel ? m.panel : m.stranger, "ActivateEntry", {QVariant::fromValue(c.id)});
    if (std::string(c.error).empty()) {
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // It runs after the answer went, once the event loop comes round.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m.chosen.commands.empty(); }, 10000));
        EXPECT_EQ(m.chosen.commands, std::vector<Command>{Command::ShowEvents});
        return;
    }
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName().toStdString(), c.error);
    // A round trip after it: nothing was queued for later either.
    m.entries(m.panel);
    EXPECT_TRUE(m.chosen.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickOverTheBus,
    ::testing::Values(ClickCase{"ACommand", true, 3, true, ""},
                      ClickCase{"TheDisabledCountLine", true, 1, true, MenuExport::noSuchEntry},
                      ClickCase{"ASeparator", true, 2, true, MenuExport::noSuchEntry},
                      ClickCase{"AnIdNeverGiven", true, 99, true, MenuExport::noSuchEntry},
                      ClickCase{"WhileTheItemIsNotShown", true, 3, false, MenuExport::noSuchEntry},
                      ClickCase{"FromAStranger", false, 3, true, MenuExport::accessDenied}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(MenuExport, OnlyTheListenerHearsOfAChangeOncePerBurst) {
    MenuOnBus m;
    m.exported->setModel(menu("Monitoring Active \u2022 1 events")); // nobody listens yet
    m.exported->setListener(m.panel.baseService());
    m.exported->setModel(menu("Monitoring Active \u2022 2 events"));
    m.exported->setModel(menu("Monitoring Active \u2022 3 events"));
    m.exported->setModel(menu("Monitoring Active \u2022 3 events")); // no change
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.panelChanges.count > 0; }, 10000));
    // Round trips from both: whatever was sent before the answers has come.
    EXPECT_EQ(m.entries(m.panel)[0].label, QStringLiteral("Monitoring Active \u2022 3 events"));
    m.call(m.stranger, "GetMenu");
    EXPECT_EQ(m.panelChanges.count, 1);
    EXPECT_EQ(m.strangerChanges.count, 0);

    m.exported->setListener({});
    m.exported->setModel(menu("Monitoring Active \u2022 4 events"));
    m.entries(m.panel);
    QCoreApplication::processEvents();
    m.entries(m.panel);
    EXPECT_EQ(m.panelChanges.count, 1);
}

} // namespace
} // namespace kestrelbay

#include "menu_export_test.moc"
