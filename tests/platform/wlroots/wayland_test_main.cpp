#include "test_environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    // A client that died must show as a failed write, not end the tests.
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything reads the environment: GLib caches the XDG directories
    // on first use.
    kestrelbay::testing::TestEnvironment environment;
    // Flatpak exports its applications' entries in a data folder of its own,
    // which the session adds to XDG_DATA_DIRS.
    const std::string exports = environment.makeDirectory("flatpak") + "/exports/share";
    std::filesystem::create_directories(exports + "/applications");
    kestrelbay::testing::TestEnvironment::writeDesktopEntry(
        exports + "/applications/org.example.Notes.desktop", "Name=Field Notes\nExec=/bin/true\n");
    const std::string dataDirs = exports + ":" + std::getenv("XDG_DATA_DIRS");
    setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
