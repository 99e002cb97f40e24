/*
 * Runs performExport with scripted dialogs, a fake file opener and a real temporary folder, then
 * checks the alerts, the save panel, the folder's contents and the file handed to the opener. The
 * table drives one test body through the outcomes of an export, each row naming the starting state
 * and the expected end. Two separate tests cover a monitor that is gone before the export starts
 * and events that arrive while the save panel is open.
 */
#include "export/perform_export.h"
#include "support/fake_file_opener.h"
#include "support/monitor_fixture.h"
#include "support/save_panel_hook.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace kestrelbay {
namespace {

using testing::FakeFileOpener;
using testing::MonitorFixture;
using testing::SavePanelHook;
using testing::ScriptedDialogs;

// An alert in plain strings, so that a mismatch prints readably.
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

// Flattens the recorded alerts, in the order they were shown, so that the whole list is compared
// at once; an extra or missing alert fails too.
std::vector<AlertText> shown(const ScriptedDialogs& dialogs) {
    std::vector<AlertText> out;
    for (const Alert& a : dialogs.alerts) {
        std::vector<std::string> buttons;
        for (const QString& b : a.buttons)
            buttons.push_back(b.toStdString());
        out.push_back({a.messageText.toStdString(), a.informativeText.toStdString(), a.style, buttons});
    }
    return out;
}

// Makes every file write beyond a few bytes fail with EFBIG, as a full disk
// would, even for root; restored when the test step ends.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit drops: by default SIGXFSZ ends the process, while
    // ignored it lets the write fail with EFBIG.
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        // Lowers just the soft limit. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the steps in reverse order, so the low limit is not in force while the old signal
    // handling is back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int);
};

const std::string menuEmpty =
    "There are no focus events recorded yet.\n\nUse Kestrelbay for a while, then try exporting again.";
const std::string windowEmpty =
    "There are no focus events recorded yet. Use Kestrelbay for a while, then try exporting again.";
const std::string menuClosing = "\n\nYou can open this file in Excel, Numbers, or any text editor.";
const std::string windowClosing = "\n\nOpen in Excel, Numbers, or any spreadsheet app.";
// Stands for the export path in the table's texts, since the temporary folder's name is known only
// when a test runs; the test body swaps in the real path.
const std::string pathMark = "{path}";

AlertText noEvents(const std::string& informative) {
    return {"No Events to Export", informative, AlertStyle::Informational, {"OK"}};
}
AlertText success(const std::string& closing) {
    return {"Export Successful",
            "Focus events exported to:\n" + pathMark + closing,
            AlertStyle::Informational,
            {"Open File", "Close"}};
}
// The reason is the system's own error text, such as "File too large" for EFBIG, so the rows
// expect its English wording.
AlertText failure(const std::string& reason) {
    return {"Export Failed", "Could not save the file:\n" + reason, AlertStyle::Critical, {"OK"}};
}

// What stands in the temporary folder before the export, and where the
// panel points.
enum class Target {
    Cancelled,        // the panel is cancelled
    NoLocation,       // confirmed, but without a location
    NewFile,          // events.csv, not there yet
    ExistingFile,     // events.csv, already holding other text
    BelowRegularFile, // plain/events.csv, where plain is a regular file
    DiskFull,         // events.csv exists; writes fail for want of space
};

// What the folder holds afterwards.
enum class After { Empty, Csv, Untouched };

struct ExportCase {
    std::string title;
    ExportEntry entry;
    int records;
    Target target;
    int pressed; // the success alert's answer
    // The alerts expected in order; an empty list means the export must end without a word, as
    // after a cancelled panel.
    std::vector<AlertText> alerts;
    After after;
    bool opened;
    friend void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.title; }
};

class Export : public ::testing::TestWithParam<ExportCase> {};

// Sets up the folder and the panel's answer for the row, exports once, then compares everything
// the export could have touched.
TEST_P(Export, FollowsTheBranchForTheStoreAndTheAnswers) {
    const ExportCase& c = GetParam();
    MonitorFixture f("en_US", "UTC");
    // Later records go to the front, so the newest comes first. The quotes in names such as App
    // "0" make the CSV escape them, and the last field alternates between false and true.
    for (int i = 0; i < c.records; ++i)
        f.monitor->records.push_front(
            {f.clock.now() + i, "App \"" + std::to_string(i) + "\"", "b", i % 2 == 1});
    // Taken before the export, as the exact bytes a written file must hold.
    const QByteArray csv = QByteArray::fromStdString(f.monitor->csvString());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Longer than any CSV here, so that a write in place would leave a tail.
    const QByteArray oldText =
        QByteArray("older text that must not survive a successful export\n").repeated(8);
    QString path = dir.filePath("events.csv");
    QString untouched = path;
    SavePanelResult answer{true, path};
    switch (c.target) {
    case Target::Cancelled:
        answer = {false, std::nullopt};
        break;
    case Target::NoLocation:
        answer = {true, std::nullopt};
        break;
    case Target::NewFile:
        break;
    case Target::ExistingFile:
    // Both targets start with the same old file; they differ later, when DiskFull alone sets the
    // size limit. The QFile closes at the end of this block, so the text is on file before the
    // export begins.
    case Target::DiskFull: {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(oldText);
        break;
    }
    case Target::BelowRegularFile: {
        // The file to check afterwards is now plain itself, as nothing can exist at a path below a
        // regular file. The answer was built from the former path, so it is set anew as well.
        untouched = dir.filePath("plain");
        QFile plain(untouched);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write(oldText);
        path = untouched + "/events.csv";
        answer = {true, path};
        break;
    }
    }
    // Listed after the set-up and with hidden entries, so that a leftover temporary file with a
    // leading dot would show up in the later comparison.
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    ScriptedDialogs dialogs;
    // Both answers are queued for each row, even where the export ends before asking for them.
    dialogs.savePanelAnswers.push_back(answer);
    dialogs.alertAnswers.push_back(c.pressed);
    FakeFileOpener opener;
    const ExportServices services{dialogs, opener, f.dates, f.clock};
    {
        // The limit lives just as long as this block, so the old file is written before it and the
        // checks run after it. Sixteen bytes are too few for the CSV of five records.
        std::optional<FileSizeLimit> full;
        if (c.target == Target::DiskFull)
            full.emplace(16);
        // The menu entry passes the monitor itself, the window entry a weak pointer, so the rows
        // cover both overloads.
        if (c.entry == ExportEntry::Menu)
            performExport(*f.monitor, c.entry, services);
        else
            performExport(std::weak_ptr<const SimpleFocusMonitor>(f.monitor), c.entry, services);
    }

    // Texts without the mark, such as the failures, stay as they are.
    std::vector<AlertText> expected = c.alerts;
    for (AlertText& a : expected)
        if (const auto at = a.informative.find(pathMark); at != std::string::npos)
            a.informative.replace(at, pathMark.size(), path.toStdString());
    EXPECT_EQ(shown(dialogs), expected);

    // With nothing to export, the user must get the alert without being asked for a location
    // first.
    if (c.records == 0) {
        EXPECT_TRUE(dialogs.savePanels.empty());
    } else {
        // Stops the test here on a wrong count, since the next lines index the first panel.
        ASSERT_EQ(dialogs.savePanels.size(), 1u);
        EXPECT_EQ(dialogs.savePanels[0].title, "Export Focus Events");
        EXPECT_EQ(dialogs.savePanels[0].proposedName, "Kestrelbay-Events-3-14-25.csv");
        EXPECT_EQ(dialogs.savePanels[0].nameFilter, "CSV files (*.csv)");
    }

    // No temporary file is ever left beside the target.
    const QStringList after =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    switch (c.after) {
    case After::Empty:
        EXPECT_TRUE(after.isEmpty()) << after.join(", ").toStdString();
        break;
    case After::Csv: {
        // A single entry shows that the old file was replaced, not joined by a second one.
        EXPECT_EQ(after, QStringList{"events.csv"});
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), csv);
        break;
    }
    case After::Untouched: {
        EXPECT_EQ(after, before);
        QFile kept(untouched);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The old text must survive a failed export byte for byte: a file truncated before the
        // failing write would be caught here.
        EXPECT_EQ(kept.readAll(), oldText);
        break;
    }
    }
    // The opener must get the very path the panel returned, once, and nothing when the answer was
    // Close or no file was written.
    EXPECT_EQ(opener.opened, c.opened ? QStringList{path} : QStringList{});
}

// Answers count from the first button, so in the success alert open is "Open File" and close is
// "Close". Where "OK" is the one button, open presses it.
constexpr int open = Dialogs::firstButton;
constexpr int close = Dialogs::firstButton + 1;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Export, ::testing::Values(
    //         title                       entry                records target                  answer  alerts                         after             opened
    ExportCase{"EmptyStoreFromMenu",       ExportEntry::Menu,   0, Target::NewFile,          open,  {noEvents(menuEmpty)},        After::Empty,     false},
    ExportCase{"EmptyStoreFromWindow",     ExportEntry::Window, 0, Target::NewFile,          open,  {noEvents(windowEmpty)},      After::Empty,     false},
    ExportCase{"PanelCancelled",           ExportEntry::Menu,   2, Target::Cancelled,        open,  {},                           After::Empty,     false},
    ExportCase{"ConfirmedWithoutLocation", ExportEntry::Window, 2, Target::NoLocation,       open,  {},                           After::Empty,     false},
    ExportCase{"MenuSuccessThenOpen",      ExportEntry::Menu,   1, Target::NewFile,          open,  {success(menuClosing)},       After::Csv,       true},
    ExportCase{"WindowSuccessThenClose",   ExportEntry::Window, 3, Target::NewFile,          close, {success(windowClosing)},     After::Csv,       false},
    ExportCase{"ExistingFileReplacedWhole",ExportEntry::Menu,   1, Target::ExistingFile,     close, {success(menuClosing)},       After::Csv,       false},
    ExportCase{"BelowARegularFile",        ExportEntry::Window, 2, Target::BelowRegularFile, open,  {failure("Not a directory")}, After::Untouched, false},
    ExportCase{"DiskFullLeavesTheOldFile", ExportEntry::Menu,   5, Target::DiskFull,         open,  {failure("File too large")},  After::Untouched, false}),
    [](const ::testing::TestParamInfo<ExportCase>& param) { return param.param.title; });
// clang-format on

TEST(Export, WindowVariantEndsSilentlyWhenTheMonitorIsGone) {
    std::weak_ptr<const SimpleFocusMonitor> gone;
    {
        MonitorFixture f;
        f.monitor->records.push_front({f.clock.now(), "A", "a", false});
        // Keeps a weak pointer alone; the fixture ends at the brace below and the monitor goes
        // with it. It had a record, so silence cannot come from an empty store.
        gone = f.monitor;
    }
    ScriptedDialogs dialogs;
    FakeFileOpener opener;
    // A second fixture supplies the dates and the clock, as those of the first are gone.
    MonitorFixture other;
    performExport(gone, ExportEntry::Window, {dialogs, opener, other.dates, other.clock});
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_TRUE(dialogs.savePanels.empty());
}

TEST(Export, EventsRecordedWhileThePanelIsOpenWaitForTheNextExport) {
    MonitorFixture f("en_US", "UTC");
    f.monitor->handleActivation({RunningApplication{"Early", "early.app"}});
    // What the first file must hold: the store as it was before the panel opened.
    const std::string beforePanel = f.monitor->csvString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedDialogs scripted;
    scripted.savePanelAnswers = {{true, dir.filePath("first.csv")}, {true, dir.filePath("second.csv")}};
    scripted.alertAnswers = {close, close};
    // Records an event from within the save panel call, which is after the export began but before
    // a location is known.
    SavePanelHook dialogs(scripted, [&] {
        f.clock.advance(5);
        f.monitor->handleActivation({RunningApplication{"Late", "late.app"}});
    });
    FakeFileOpener opener;
    const ExportServices services{dialogs, opener, f.dates, f.clock};

    // An absent file reads as "(missing)", so it cannot pass for an empty one.
    auto contentOf = [&](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
    };
    performExport(*f.monitor, ExportEntry::Menu, services);
    EXPECT_EQ(contentOf("first.csv"), beforePanel);

    // Taken after the first export, so it includes the event recorded during that panel.
    const std::string beforeSecondPanel = f.monitor->csvString();
    performExport(*f.monitor, ExportEntry::Menu, services);
    EXPECT_EQ(contentOf("second.csv"), beforeSecondPanel);
    // Guards the comparison above: without a late event in the store, both files could match while
    // proving nothing.
    EXPECT_NE(beforeSecondPanel.find("\"Late\""), std::string::npos);
}

} // namespace
} // namespace kestrelbay
