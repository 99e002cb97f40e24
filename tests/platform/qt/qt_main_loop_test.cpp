#include "platform/qt/qt_main_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;

constexpr int deadlineMs = 5000;

TEST(QtMainLoop, EveryTicksUntilItsHandleGoes) {
    QtMainLoop loop;
    int ticks = 0;
    auto timer = loop.every(10ms, [&] { ++ticks; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, deadlineMs));

    timer.reset();
    const int stopped = ticks;
    // A later timer's three ticks would include one of the gone timer's.
    int witness = 0;
    auto later = loop.every(10ms, [&] { ++witness; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness >= 3; }, deadlineMs));
    EXPECT_EQ(ticks, stopped);
}

TEST(QtMainLoop, AfterFiresOnceNotEarly) {
    QtMainLoop loop;
    int fired = 0;
    QElapsedTimer since;
    since.start();
    const auto timer = loop.after(50ms, [&] { ++fired; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, deadlineMs));
    EXPECT_GE(since.elapsed(), 45); // never early; how late depends on the machine

    int witness = 0;
    const auto later = loop.every(20ms, [&] { ++witness; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness >= 5; }, deadlineMs));
    EXPECT_EQ(fired, 1);
}

TEST(QtMainLoop, AHandleGoneBeforeItsTimeCancelsIt) {
    QtMainLoop loop;
    bool fired = false;
    loop.after(0ms, [&] { fired = true; }).reset();
    bool witness = false;
    const auto later = loop.after(20ms, [&] { witness = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness; }, deadlineMs));
    EXPECT_FALSE(fired);
}

// Both kinds of timer, destroyed by their own call: the call finishes, and
// nothing fires again.
TEST(QtMainLoop, AHandleMayGoFromWithinItsOwnCall) {
    for (const bool repeating : {false, true}) {
        SCOPED_TRACE(repeating ? "every" : "after");
        QtMainLoop loop;
        std::unique_ptr<MainLoop::Timer> timer;
        int calls = 0;
        bool finished = false;
        auto call = [&] {
            ++calls;
            timer.reset();
            finished = true; // still running after its handle went
        };
        timer = repeating ? loop.every(5ms, call) : loop.after(5ms, call);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, deadlineMs));
        int witness = 0;
        const auto later = loop.every(10ms, [&] { ++witness; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return witness >= 3; }, deadlineMs));
        EXPECT_EQ(calls, 1);
    }
}

TEST(QtMainLoop, PostRunsAfterTheCurrentEventInOrder) {
    QtMainLoop loop;
    std::vector<std::string> order;
    // Posted from within an event, as the user interface posts.
    QTimer::singleShot(0, [&] {
        loop.post([&] { order.push_back("first post"); });
        loop.post([&] { order.push_back("second post"); });
        order.push_back("event");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, deadlineMs));
    EXPECT_EQ(order, (std::vector<std::string>{"event", "first post", "second post"}));
}

TEST(QtMainLoop, WhatIsPendingGoesWithTheLoop) {
    bool ran = false;
    std::unique_ptr<MainLoop::Timer> outlived;
    {
        QtMainLoop loop;
        loop.post([&] { ran = true; });
        outlived = loop.every(1ms, [&] { ran = true; });
    }
    // A handle that outlives its loop still goes quietly.
    outlived.reset();
    QCoreApplication::processEvents();
    bool witness = false;
    QtMainLoop other;
    const auto later = other.after(20ms, [&] { witness = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness; }, deadlineMs));
    EXPECT_FALSE(ran);
}

TEST(QtMainLoop, QuitEndsTheEventLoop) {
    QtMainLoop loop;
    loop.post([&] { loop.quit(); });
    // A loop that quit failed to end is ended with another code instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
} // namespace kestrelbay
