// Our own windows are named alike whether or not our desktop entry is
// installed: by the ids and classes they carry on each desktop, through the
// naming every source shares; ids that merely resemble ours are left alone.
#include "build_info.h"
#include "platform/desktop/app_id_naming.h"
#include "test_environment.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kestrelbay::testing {
namespace {

const std::string ours = applicationId;

struct OwnCase {
    const char* label;
    bool entryInstalled;
    std::string appId; // as a compositor, KWin or GNOME Shell hands it over
    std::string expectedName;
    std::string expectedId;
};

void PrintTo(const OwnCase& c, std::ostream* out) {
    *out << c.label;
}

const OwnCase ownCases[] = {
    // Qt's Wayland app id for our windows, KWin's desktop file name for them.
    {"OurAppId", false, ours, "Kestrelbay", ours},
    {"OurAppIdInAnotherCase", false, "COM.KESTRELBAY.KESTRELBAY", "Kestrelbay", ours},
    // Our Xwayland windows' WM_CLASS class, as compositors and GNOME Shell
    // report it, and as KWin 5 lower-cases it.
    {"OurClass", false, "Kestrelbay", "Kestrelbay", ours},
    {"OurClassLowerCased", false, "kestrelbay", "Kestrelbay", ours},
    {"LongerIdStartingLikeOurs", false, ours + ".Helper", ours + ".Helper", ours + ".Helper"},
    {"SameNameAnotherVendor", false, "org.example.Kestrelbay", "org.example.Kestrelbay",
     "org.example.Kestrelbay"},
    {"ClassStartingLikeOurs", false, "KestrelbayHelper", "KestrelbayHelper", "KestrelbayHelper"},
    // Installed, our entry speaks for itself: its translated name.
    {"OurAppIdWithTheEntry", true, ours, "Kestrelbay Fokusmonitor", ours},
    {"OurClassWithTheEntry", true, "Kestrelbay", "Kestrelbay Fokusmonitor", ours},
    {"SameNameAnotherVendorWithTheEntry", true, "org.example.Kestrelbay", "org.example.Kestrelbay",
     "org.example.Kestrelbay"},
};

// Each case installs or removes our entry as it needs, and waits for GIO to
// tell the index, as it tells a running Kestrelbay.
class OwnEntryTest : public ::testing::TestWithParam<OwnCase> {
  protected:
    void SetUp() override {
        setenv("LANG", "de_DE.UTF-8", 1);
        // GIO watches a folder only once it has read it.
        entries.byId(ours);
        if (std::filesystem::exists(entryPath()) != GetParam().entryInstalled) {
            ASSERT_TRUE(changeEntry(GetParam().entryInstalled));
        }
        ASSERT_EQ(TestEnvironment::desktopEntryInstalled(ours), GetParam().entryInstalled);
    }
    void TearDown() override { setenv("LANG", "en_US.UTF-8", 1); }

    static std::string entryPath() {
        return TestEnvironment::current().applicationsDirectory() + "/" + ours + ".desktop";
    }

    // Whether GIO reads our entry now (its German name tells it from ours built in).
    bool entryRead() const {
        const std::optional<DesktopEntry> entry = entries.byId(ours);
        return entry && entry->name == "Kestrelbay Fokusmonitor";
    }

    ::testing::AssertionResult changeEntry(bool install) {
        const std::uint64_t before = entries.generation();
        if (install) {
            // Whole at once: GIO may read a file the moment it appears.
            const std::string draft = TestEnvironment::current().makeDirectory("entry") + "/draft";
            TestEnvironment::writeDesktopEntry(draft, "Name=Kestrelbay\nName[de]=Kestrelbay Fokusmonitor\n"
                                                      "StartupWMClass=Kestrelbay\nExec=/bin/true\n");
            std::filesystem::rename(draft, entryPath());
        } else {
            std::filesystem::remove(entryPath());
        }
        bool late = false;
        const guint deadline = g_timeout_add_seconds(20, &setFlag, &late);
        while ((entries.generation() == before || entryRead() != install) && !late)
            g_main_context_iteration(nullptr, TRUE);
        if (late)
            return ::testing::AssertionFailure() << "GIO never told of the change";
        g_source_remove(deadline);
        return ::testing::AssertionSuccess();
    }
    static gboolean setFlag(gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }

    DesktopEntryIndex entries;
};

TEST_P(OwnEntryTest, NamesOurWindowsAndOnlyOurs) {
    const RunningApplication identity = identityForAppId(entries, GetParam().appId);
    EXPECT_EQ(identity.localizedName, GetParam().expectedName);
    EXPECT_EQ(identity.bundleIdentifier, GetParam().expectedId);
}

INSTANTIATE_TEST_SUITE_P(AppIds, OwnEntryTest, ::testing::ValuesIn(ownCases),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay::testing
