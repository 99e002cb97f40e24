#include "app/teardown_deadline.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace kestrelbay {
namespace {

// Trivially destructible, so that it still exists while exit() runs.
std::atomic<bool> teardownOver{false};

void markTeardownOver() {
    teardownOver.store(true);
}

} // namespace

void armTeardownDeadline(int status, std::chrono::milliseconds limit) {
    // Registered last, so run first: main has returned and its objects are gone.
    std::atexit(markTeardownOver);
    std::thread([status, limit] {
        // Looked at in steps rather than waited for on a condition variable,
        // which exit() would destroy under a waiting thread.
        constexpr std::chrono::milliseconds step(20);
        for (std::chrono::milliseconds waited(0); waited < limit; waited += step) {
            if (teardownOver.load())
                return;
            std::this_thread::sleep_for(step);
        }
        if (teardownOver.load())
            return;
        // Standard error's stream may be torn down already; write(2) needs nothing.
        static constexpr char message[] =
            "Kestrelbay: the toolkit did not finish closing down; ending without it\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
        std::_Exit(status);
    }).detach();
}

} // namespace kestrelbay
