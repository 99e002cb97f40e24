/*
 * Checks XdgAutostartLoginItem against real files: the entry it writes, how it judges an existing
 * one and what it reports on failure. The fixture points XDG_CONFIG_HOME at a temporary folder
 * before a test body runs, so items built there work on the entry at entryPath. Status cases plant
 * hand-written entries; the path cases let registerItem write one, then read it back through
 * desktop-file-validate, GLib and status().
 */
#include "gio_exec_reader.h"
#include "platform/xdg/xdg_autostart_login_item.h"
#include "support/qstring_printer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace kestrelbay {
namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvironmentOverride {
  public:
    // A missing value in previous_ means the variable was unset, which is kept apart from set but
    // empty. The name is held as a pointer, so it must outlive the object; string literals do.
    EnvironmentOverride(const char* name, const QByteArray& value)
        : name_(name),
          previous_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        qputenv(name, value);
    }
    ~EnvironmentOverride() {
        if (previous_)
            qputenv(name_, *previous_);
        else
            qunsetenv(name_);
    }
    // A copy would put the old value back when it is destroyed, while the first object still
    // counts on the new one.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

// Expected messages take their wording from strerror, so the tests hold no fixed text for an errno
// value.
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Missing parent folders are made first, and a failure there shows up when the file is opened.
// Writing to entryPath + "/content" therefore turns entryPath itself into a folder, which the
// failure test relies on.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// A temporary configuration home and a program the entry can start.
class XdgAutostart : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    QString makeProgram(const QString& relativePath) {
        const QString path = root.filePath(relativePath);
        EXPECT_TRUE(writeFile(path, "#!/bin/sh\nexit 0\n", true)) << path.toStdString();
        return path;
    }

    // The order of these members matters: configHome needs root, and the override and entryPath
    // need configHome. Destruction runs backwards, so the variable is restored before the folder
    // is removed.
    QTemporaryDir root;
    QString configHome = root.filePath(QStringLiteral("config"));
    EnvironmentOverride xdgConfigHome{"XDG_CONFIG_HOME", QFile::encodeName(configHome)};
    QString entryPath = configHome + QStringLiteral("/autostart/com.kestrelbay.Kestrelbay.desktop");
};

TEST_F(XdgAutostart, RegisterStatusUnregisterRoundTrip) {
    XdgAutostartLoginItem item(makeProgram(QStringLiteral("bin/kestrelbay")));
    EXPECT_EQ(item.entryPath(), entryPath);
    EXPECT_EQ(item.status(), LoginItemStatus::NotRegistered);

    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_TRUE(QFile::exists(entryPath));
    EXPECT_EQ(item.status(), LoginItemStatus::Enabled);
    EXPECT_EQ(item.registerItem(), std::nullopt); // again, over its own entry
    EXPECT_EQ(item.status(), LoginItemStatus::Enabled);

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entryPath));
    EXPECT_EQ(item.status(), LoginItemStatus::NotRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt); // nothing left to remove
}

TEST_F(XdgAutostart, ConfigHomeFallsBackToHomeWhenUnsetOrRelative) {
    const QString home = root.filePath(QStringLiteral("home"));
    // The expected path is built from HOME, so it is redirected as well. Nothing is written here;
    // just the computed path is compared.
    EnvironmentOverride homeVariable("HOME", QFile::encodeName(home));
    for (const char* value : {"", "relative/config"}) {
        // Ends with each pass, putting the fixture's value back before the next one is set.
        EnvironmentOverride relative("XDG_CONFIG_HOME", value);
        EXPECT_EQ(XdgAutostartLoginItem(QStringLiteral("/bin/true")).entryPath(),
                  home + QStringLiteral("/.config/autostart/com.kestrelbay.Kestrelbay.desktop"));
    }
}

struct StatusCase {
    const char* name;
    const char* entry; // nullptr: no entry; %1 stands for the program's path
    bool programExists;
    LoginItemStatus expected;
};

// The fixture has no parameter of its own, so plain TEST_F tests can share it; the parameter comes
// in through WithParamInterface.
class XdgAutostartStatus : public XdgAutostart, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(XdgAutostartStatus, ReadsTheEntry) {
    const StatusCase& c = GetParam();
    // With programExists false the path is named but nothing is created there.
    const QString program = c.programExists ? makeProgram(QStringLiteral("bin/kestrelbay"))
                                            : root.filePath(QStringLiteral("gone/kestrelbay"));
    if (c.entry) {
        // arg() puts the program's path in place of %1; an entry without %1 is written unchanged.
        ASSERT_TRUE(writeFile(entryPath, QString::fromUtf8(c.entry).arg(program).toUtf8()));
    }
    EXPECT_EQ(XdgAutostartLoginItem(program).status(), c.expected);
}

// Joined to the literal after it at compile time. NotADesktopEntry leaves it out and so has keys
// but no group header.
#define ENTRY "[Desktop Entry]\nType=Application\nName=Kestrelbay\n"
// The cases work in contrast. The marker key or an Exec naming the program is enough to make an
// entry ours: OursOnPath has just the marker, OursByExecAlone just the Exec, and SomeoneElses
// neither, hence NotRegistered. A missing program gives NotFound with or without an entry.
INSTANTIATE_TEST_SUITE_P(
    Entries, XdgAutostartStatus,
    ::testing::Values(
        StatusCase{"NoEntry", nullptr, true, LoginItemStatus::NotRegistered},
        StatusCase{"NoEntryNoProgram", nullptr, false, LoginItemStatus::NotFound},
        StatusCase{"Ours", ENTRY "Exec=%1\nX-Kestrelbay-Login-Item=true\n", true, LoginItemStatus::Enabled},
        StatusCase{"OursByExecAlone", ENTRY "Exec=%1\n", true, LoginItemStatus::Enabled},
        StatusCase{"OursOnPath", ENTRY "Exec=true\nX-Kestrelbay-Login-Item=true\n", true,
                   LoginItemStatus::Enabled},
        StatusCase{"Hidden", ENTRY "Exec=%1\nX-Kestrelbay-Login-Item=true\nHidden=true\n", true,
                   LoginItemStatus::NotRegistered},
        StatusCase{"SwitchedOffInTheSession",
                   ENTRY "Exec=%1\nX-Kestrelbay-Login-Item=true\nX-GNOME-Autostart-enabled=false\n", true,
                   LoginItemStatus::RequiresApproval},
        StatusCase{"ProgramGone", ENTRY "Exec=%1\nX-Kestrelbay-Login-Item=true\n", false,
                   LoginItemStatus::NotFound},
        // An indented # starts a comment, as GLib reads it.
        StatusCase{"IndentedCommentIsNoKey", ENTRY "Exec=%1\nX-Kestrelbay-Login-Item=true\n  #Hidden=true\n",
                   true, LoginItemStatus::Enabled},
        StatusCase{"SomeoneElses", ENTRY "Exec=/bin/true\n", true, LoginItemStatus::NotRegistered},
        StatusCase{"OpenQuote", ENTRY "Exec=\"%1\nX-Kestrelbay-Login-Item=true\n", true,
                   LoginItemStatus::NotFound},
        StatusCase{"NotADesktopEntry", "Exec=%1\n", true, LoginItemStatus::NotRegistered}),
    [](const auto& test) { return std::string(test.param.name); });
#undef ENTRY

TEST_F(XdgAutostart, FailuresCarryTheSystemsDescription) {
    // Tests run as root, whom permissions do not stop; a regular file where a
    // folder belongs stops everyone.
    ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("file")), "not a folder"));
    const QString program = makeProgram(QStringLiteral("bin/kestrelbay"));
    {
        // The block limits this override, so the items built after it use the fixture's
        // configuration home again.
        EnvironmentOverride belowAFile("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("file/config")));
        EXPECT_EQ(XdgAutostartLoginItem(program).registerItem(),
                  (root.filePath("file/config/autostart") + ": " + systemText(ENOTDIR)).toStdString());
    }

    // An entry path taken by a folder with content: neither written nor removed.
    ASSERT_TRUE(writeFile(entryPath + "/content", "x"));
    XdgAutostartLoginItem item(program);
    EXPECT_EQ(item.registerItem(), (entryPath + ": " + systemText(EISDIR)).toStdString());
    EXPECT_EQ(item.unregisterItem(), (entryPath + ": " + systemText(ENOTEMPTY)).toStdString());

    // The folder still blocks entryPath at this point, yet the error expected is the missing
    // program's. Registering must therefore check the program before it tries to write the entry.
    const QString gone = root.filePath("gone/kestrelbay");
    EXPECT_EQ(XdgAutostartLoginItem(gone).registerItem(), (gone + ": " + systemText(ENOENT)).toStdString());
}

// Paths that break naive quoting: every one must come back as the same argv.
class XdgAutostartHostilePath : public XdgAutostart, public ::testing::WithParamInterface<const char*> {};

// The entry is read by three parties in turn, since a writer and reader that share a mistake in
// quoting would still agree with each other.
TEST_P(XdgAutostartHostilePath, EntryIsValidAndStartsExactlyThatProgram) {
    const QString program = makeProgram(QString::fromUtf8(GetParam()) + "/kestrelbay");
    XdgAutostartLoginItem item(program);
    ASSERT_EQ(item.registerItem(), std::nullopt);

    QProcess validate;
    // With both channels merged, the empty output expected below rules out warnings as well as
    // errors. The tool has to be installed: if it can't start, the wait fails.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entryPath});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_EQ(validate.readAll().toStdString(), "");

    const testing::GioExec gio = testing::readExecThroughGio(QFile::encodeName(entryPath).toStdString());
    EXPECT_EQ(gio.error, "");
    // A single element shows that no blank, quote or line break in the path split it or was lost.
    EXPECT_EQ(gio.argv, std::vector<std::string>{program.toStdString()});
    // GLib looks for the program before it turns "%%" into "%", so it turns
    // away entries whose program path holds a percent sign.
    if (!program.contains(u'%')) {
        EXPECT_TRUE(gio.acceptedAsAppInfo);
    }

    EXPECT_EQ(item.status(), LoginItemStatus::Enabled);
}

// Each value becomes a folder name in the program's path. "percent%u and %%" needs every sign
// doubled in Exec, giving "percent%%u and %%%%", or GLib would see a field code. No name generator
// is given because these strings aren't valid test names, so the cases are numbered by position.
INSTANTIATE_TEST_SUITE_P(Paths, XdgAutostartHostilePath,
                         ::testing::Values("plain", "with blanks  inside", "double\"quote", "single'quote",
                                           "dollar$HOME", "percent%u and %%", "back\\slash\\\\", "back`tick`",
                                           "~tilde;semi&amp|pipe<>*?#()", "tab\there", "new\nline",
                                           "\u00e4\u00f6\u00fc \u2014 \U0001F985", " leading blank",
                                           "all \"'$%\\` at once"));

} // namespace
} // namespace kestrelbay
