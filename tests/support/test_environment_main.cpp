#include "test_environment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Before anything reads the environment: GLib caches the XDG directories
    // on first use.
    kestrelbay::testing::TestEnvironment environment;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
