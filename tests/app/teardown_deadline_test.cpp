// The deadline for a teardown that can hang: it ends a hanging one with the
// status it was given, and leaves alone one that reaches exit() in time,
// however long exit()'s own handlers take.
#include "app/teardown_deadline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;

TEST(TeardownDeadlineDeathTest, AHangingTeardownEndsWithTheStatusGiven) {
    EXPECT_EXIT(
        {
            armTeardownDeadline(5, 100ms);
            for (;;)
                pause(); // a teardown that never ends
        },
        ::testing::ExitedWithCode(5), "did not finish closing down");
}

TEST(TeardownDeadlineDeathTest, ATeardownThatEndsInTimeKeepsItsOwnStatus) {
    EXPECT_EXIT(
        {
            // Registered before the deadline, so run after it is over: as a
            // sanitizer's leak check is, which may well take this long.
            std::atexit(+[] { std::this_thread::sleep_for(2500ms); });
            armTeardownDeadline(5, 1s);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
} // namespace kestrelbay
