#include "support/fake_file_opener.h"
#include "support/fake_file_writer.h"
#include "support/monitor_fixture.h"
#include "support/save_panel_hook.h"
#include "support/scripted_dialogs.h"
#include "ui/export_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using testing::FakeFileOpener;
using testing::FakeFileWriter;
using testing::MonitorFixture;
using testing::SavePanelHook;
using testing::ScriptedDialogs;

// An alert as plain values, so that a mismatch prints readably.
struct AlertText {
    std::string message;
    std::string informative;
    AlertStyle style;
    std::vector<std::string> buttons;
    bool operator==(const AlertText&) const = default;
    friend void PrintTo(const AlertText& a, std::ostream* os) {
        *os << "{" << a.message << " | " << a.informative << " | style " << static_cast<int>(a.style) << " |";
        for (const auto& b : a.buttons)
            *os << " [" << b << "]";
        *os << "}";
    }
};

std::vector<AlertText> shown(const ScriptedDialogs& dialogs) {
    std::vector<AlertText> out;
    for (const Alert& a : dialogs.alerts)
        out.push_back({a.messageText, a.informativeText, a.style, a.buttons});
    return out;
}

const std::string menuEmpty =
    "There are no focus events recorded yet.\n\nUse Kestrelbay for a while, then try exporting again.";
const std::string windowEmpty =
    "There are no focus events recorded yet. Use Kestrelbay for a while, then try exporting again.";
const std::string menuClosing = "\n\nYou can open this file in Excel, Numbers, or any text editor.";
const std::string windowClosing = "\n\nOpen in Excel, Numbers, or any spreadsheet app.";
const std::string chosenPath = "/home/user/Exports/events.csv";
const std::string disk = "No space left on device";

AlertText noEvents(const std::string& informative) {
    return {"No Events to Export", informative, AlertStyle::Informational, {"OK"}};
}
AlertText success(const std::string& closing) {
    return {"Export Successful",
            "Focus events exported to:\n" + chosenPath + closing,
            AlertStyle::Informational,
            {"Open File", "Close"}};
}
AlertText failure(const std::string& reason) {
    return {"Export Failed", "Could not save the file:\n" + reason, AlertStyle::Critical, {"OK"}};
}

enum class Panel { Cancelled, NoLocation, Chosen };

struct ExportCase {
    std::string title;
    ExportEntry entry;
    int records;
    Panel panel;
    std::optional<std::string> writeFailure;
    int pressed; // the success alert's answer
    std::vector<AlertText> alerts;
    bool written;
    bool opened;
    friend void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.title; }
};

class Export : public ::testing::TestWithParam<ExportCase> {};

TEST_P(Export, FollowsTheBranchForTheStoreAndTheAnswers) {
    const ExportCase& c = GetParam();
    MonitorFixture f("en_US", "UTC");
    for (int i = 0; i < c.records; ++i)
        f.monitor->records.push_front(
            {f.clock.now() + i, "App \"" + std::to_string(i) + "\"", "b", i % 2 == 1});
    const std::string csv = f.monitor->csvString();

    ScriptedDialogs scripted;
    switch (c.panel) {
    case Panel::Cancelled:
        scripted.savePanelAnswers.push_back({false, std::nullopt});
        break;
    case Panel::NoLocation:
        scripted.savePanelAnswers.push_back({true, std::nullopt});
        break;
    case Panel::Chosen:
        scripted.savePanelAnswers.push_back({true, std::filesystem::path(chosenPath)});
        break;
    }
    scripted.alertAnswers.push_back(c.pressed);
    ModalDialogs dialogs(scripted);
    FakeFileOpener opener;
    FakeFileWriter writer;
    writer.failure = c.writeFailure;
    const ExportServices services{dialogs, opener, writer, f.dates, f.clock};
    if (c.entry == ExportEntry::Menu)
        performExport(*f.monitor, c.entry, services);
    else
        performExport(std::weak_ptr<const SimpleFocusMonitor>(f.monitor), c.entry, services);

    EXPECT_EQ(shown(scripted), c.alerts);
    if (c.records == 0) {
        EXPECT_TRUE(scripted.savePanels.empty());
    } else {
        ASSERT_EQ(scripted.savePanels.size(), 1u);
        EXPECT_EQ(scripted.savePanels[0].title, "Export Focus Events");
        EXPECT_EQ(scripted.savePanels[0].proposedName, "Kestrelbay-Events-3-14-25.csv");
        EXPECT_EQ(scripted.savePanels[0].nameFilter, "CSV files (*.csv)");
        EXPECT_EQ(scripted.savePanels[0].defaultSuffix, "csv");
    }
    if (c.written) {
        ASSERT_EQ(writer.writes.size(), 1u);
        EXPECT_EQ(writer.writes[0].path, std::filesystem::path(chosenPath));
        EXPECT_EQ(writer.writes[0].bytes, csv);
    } else {
        EXPECT_TRUE(writer.writes.empty());
    }
    EXPECT_EQ(opener.opened, c.opened ? std::vector<std::filesystem::path>{chosenPath}
                                      : std::vector<std::filesystem::path>{});
    EXPECT_FALSE(dialogs.busy());
}

constexpr int open = Dialogs::firstButton;
constexpr int close = Dialogs::firstButton + 1;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Export, ::testing::Values(
    //         title                       entry                records panel              write failure  answer alerts                     written opened
    ExportCase{"EmptyStoreFromMenu",       ExportEntry::Menu,   0,      Panel::Chosen,     std::nullopt,  open,  {noEvents(menuEmpty)},     false,  false},
    ExportCase{"EmptyStoreFromWindow",     ExportEntry::Window, 0,      Panel::Chosen,     std::nullopt,  open,  {noEvents(windowEmpty)},   false,  false},
    ExportCase{"CancelledFromMenu",        ExportEntry::Menu,   2,      Panel::Cancelled,  std::nullopt,  open,  {},                        false,  false},
    ExportCase{"CancelledFromWindow",      ExportEntry::Window, 2,      Panel::Cancelled,  std::nullopt,  open,  {},                        false,  false},
    ExportCase{"ConfirmedWithoutLocation", ExportEntry::Window, 2,      Panel::NoLocation, std::nullopt,  open,  {},                        false,  false},
    ExportCase{"MenuSuccessThenOpen",      ExportEntry::Menu,   1,      Panel::Chosen,     std::nullopt,  open,  {success(menuClosing)},    true,   true},
    ExportCase{"MenuSuccessThenClose",     ExportEntry::Menu,   1,      Panel::Chosen,     std::nullopt,  close, {success(menuClosing)},    true,   false},
    ExportCase{"WindowSuccessThenOpen",    ExportEntry::Window, 3,      Panel::Chosen,     std::nullopt,  open,  {success(windowClosing)},  true,   true},
    ExportCase{"WindowSuccessThenClose",   ExportEntry::Window, 3,      Panel::Chosen,     std::nullopt,  close, {success(windowClosing)},  true,   false},
    ExportCase{"WriteFailsFromMenu",       ExportEntry::Menu,   5,      Panel::Chosen,     disk,          open,  {failure(disk)},           true,   false},
    ExportCase{"WriteFailsFromWindow",     ExportEntry::Window, 5,      Panel::Chosen,     disk,          open,  {failure(disk)},           true,   false}),
    [](const ::testing::TestParamInfo<ExportCase>& param) { return param.param.title; });
// clang-format on

TEST(Export, TheWindowsEntryEndsSilentlyWhenTheMonitorIsGone) {
    std::weak_ptr<const SimpleFocusMonitor> gone;
    {
        MonitorFixture f;
        f.monitor->records.push_front({f.clock.now(), "A", "a", false});
        gone = f.monitor;
    }
    ScriptedDialogs scripted;
    ModalDialogs dialogs(scripted);
    FakeFileOpener opener;
    FakeFileWriter writer;
    MonitorFixture other;
    performExport(gone, ExportEntry::Window, {dialogs, opener, writer, other.dates, other.clock});
    EXPECT_TRUE(scripted.alerts.empty());
    EXPECT_TRUE(scripted.savePanels.empty());
    EXPECT_TRUE(writer.writes.empty());
}

// The window's export must not keep the monitor alive through its dialogs.
TEST(Export, TheWindowsEntryHoldsNoMonitorWhileThePanelIsOpen) {
    MonitorFixture f;
    f.monitor->records.push_front({f.clock.now(), "A", "a", false});
    const std::string csv = f.monitor->csvString();
    std::weak_ptr<const SimpleFocusMonitor> watched = f.monitor;
    long heldBehindThePanel = -1;
    ScriptedDialogs scripted;
    scripted.savePanelAnswers.push_back({true, std::filesystem::path(chosenPath)});
    SavePanelHook hook(scripted, [&] { heldBehindThePanel = watched.use_count(); });
    ModalDialogs dialogs(hook);
    FakeFileOpener opener;
    FakeFileWriter writer;
    performExport(watched, ExportEntry::Window, {dialogs, opener, writer, f.dates, f.clock});
    EXPECT_EQ(heldBehindThePanel, 1);
    ASSERT_EQ(writer.writes.size(), 1u);
    EXPECT_EQ(writer.writes[0].bytes, csv);
}

TEST(Export, EventsRecordedWhileThePanelIsOpenWaitForTheNextExport) {
    MonitorFixture f("en_US", "UTC");
    f.monitor->handleActivation({RunningApplication{"Early", "early.app"}});
    const std::string beforePanel = f.monitor->csvString();

    ScriptedDialogs scripted;
    scripted.savePanelAnswers = {{true, std::filesystem::path("/tmp/first.csv")},
                                 {true, std::filesystem::path("/tmp/second.csv")}};
    scripted.alertAnswers = {close, close};
    SavePanelHook hook(scripted, [&] {
        f.clock.advance(5);
        f.monitor->handleActivation({RunningApplication{"Late", "late.app"}});
    });
    ModalDialogs dialogs(hook);
    FakeFileOpener opener;
    FakeFileWriter writer;
    const ExportServices services{dialogs, opener, writer, f.dates, f.clock};

    performExport(*f.monitor, ExportEntry::Menu, services);
    const std::string beforeSecondPanel = f.monitor->csvString();
    performExport(std::weak_ptr<const SimpleFocusMonitor>(f.monitor), ExportEntry::Window, services);

    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(writer.writes[0].bytes, beforePanel);
    EXPECT_EQ(writer.writes[0].path, std::filesystem::path("/tmp/first.csv"));
    EXPECT_EQ(writer.writes[1].bytes, beforeSecondPanel);
    EXPECT_NE(beforeSecondPanel.find("\"Late\""), std::string::npos);
    EXPECT_EQ(beforeSecondPanel.find("\"Late\"", beforeSecondPanel.find("\"Late\"") + 1), std::string::npos);
}

constexpr double march14 = 1741944414.0; // 2025-03-14 09:26:54 UTC

struct NameCase {
    std::string locale;
    std::string zone;
    double at;
    std::string expected;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.locale << " " << c.zone; }
};

class ProposedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProposedName, ShortDateWithSlashesMadeDashes) {
    const IcuDateFormatting dates(GetParam().locale, GetParam().zone);
    EXPECT_EQ(proposedFileName(dates, GetParam().at), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProposedName,
    ::testing::Values(NameCase{"en_US", "UTC", march14, "Kestrelbay-Events-3-14-25.csv"},
                      NameCase{"en_GB", "UTC", march14, "Kestrelbay-Events-14-03-2025.csv"},
                      // Dots and blanks of other locales stay as they are.
                      NameCase{"de_DE", "UTC", march14, "Kestrelbay-Events-14.03.25.csv"},
                      NameCase{"ko_KR", "UTC", march14, "Kestrelbay-Events-25. 3. 14..csv"},
                      // The date is the user's, in the user's time zone.
                      NameCase{"en_US", "Pacific/Kiritimati", march14 + 12 * 3600.0,
                               "Kestrelbay-Events-3-15-25.csv"}));

// The success alert names the file in UTF-8 whatever the path holds.
TEST(PathText, KeepsNonAsciiNamesWhole) {
    const std::string text = "/home/j\u00f6rg/\u65e5\u672c/\u00e9v\u00e9nements.csv";
    const std::filesystem::path path(u8"/home/j\u00f6rg/\u65e5\u672c/\u00e9v\u00e9nements.csv");
    EXPECT_EQ(std::distance(path.begin(), path.end()), 5);
    EXPECT_EQ(path.filename().native(), "\u00e9v\u00e9nements.csv"); // the bytes the system is given
    EXPECT_EQ(pathText(path), text);
}

} // namespace
} // namespace kestrelbay
