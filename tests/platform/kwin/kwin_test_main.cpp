#include "test_environment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Before anything reads the environment: GLib caches the XDG directories
    // on first use.
    kestrelbay::testing::TestEnvironment environment;
    // The source and the test's own bus connection run on its event loop.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
