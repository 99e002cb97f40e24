#pragma once

#include "platform/main_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestrelbay::testing {

// A main loop whose time moves only when the test says so. Timers fire in
// the order they fall due (in the order they were made when due together),
// and posted calls run only when the test runs them: a test decides what
// counts as the end of an event.
class FakeMainLoop final : public MainLoop {
    struct Scheduled {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval;
        bool repeating;
        std::uint64_t order;
        std::function<void()> call;
        bool cancelled = false;
    };

    class Handle final : public Timer {
      public:
        explicit Handle(std::shared_ptr<Scheduled> scheduled) : scheduled_(std::move(scheduled)) {}
        ~Handle() override { scheduled_->cancelled = true; }
        const Scheduled& scheduled() const { return *scheduled_; }

      private:
        std::shared_ptr<Scheduled> scheduled_;
    };

  public:
    // What a live timer was made with.
    struct TimerInfo {
        std::chrono::milliseconds interval;
        bool repeating;
    };

    std::unique_ptr<Timer> every(std::chrono::milliseconds interval, std::function<void()> tick) override {
        // A repeating timer of no length would fire for ever within one advance().
        if (interval <= std::chrono::milliseconds::zero())
            throw std::logic_error("a repeating timer needs an interval");
        return schedule(interval, true, std::move(tick));
    }
    std::unique_ptr<Timer> after(std::chrono::milliseconds delay, std::function<void()> done) override {
        return schedule(delay, false, std::move(done));
    }
    void post(std::function<void()> call) override { posted_.push_back(std::move(call)); }
    void quit() override { ++quitRequested; }

    // Moves time on, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by) {
        const std::chrono::milliseconds until = now_ + by;
        while (const std::shared_ptr<Scheduled> next = nextDue(until)) {
            now_ = next->due;
            if (next->repeating)
                next->due += next->interval;
            else
                next->cancelled = true;
            // The copy keeps the call alive should it drop its own handle.
            const std::shared_ptr<Scheduled> running = next;
            running->call();
        }
        now_ = until;
    }

    // Runs the posted calls in order, and those they post in turn.
    void runPosted() {
        while (!posted_.empty()) {
            std::function<void()> call = std::move(posted_.front());
            posted_.pop_front();
            call();
        }
    }

    std::size_t postedCount() const { return posted_.size(); }
    std::chrono::milliseconds now() const { return now_; }
    std::size_t liveTimers() {
        dropCancelled();
        return timers_.size();
    }
    // Absent for a handle not of this loop, or one whose timer has stopped.
    std::optional<TimerInfo> info(const Timer* timer) const {
        const auto* handle = dynamic_cast<const Handle*>(timer);
        if (!handle || handle->scheduled().cancelled)
            return std::nullopt;
        return TimerInfo{handle->scheduled().interval, handle->scheduled().repeating};
    }

    int quitRequested = 0;

  private:
    std::unique_ptr<Timer> schedule(std::chrono::milliseconds delay, bool repeating,
                                    std::function<void()> call) {
        auto scheduled = std::make_shared<Scheduled>(
            Scheduled{now_ + delay, delay, repeating, nextOrder_++, std::move(call)});
        timers_.push_back(scheduled);
        return std::make_unique<Handle>(std::move(scheduled));
    }

    std::shared_ptr<Scheduled> nextDue(std::chrono::milliseconds until) {
        dropCancelled();
        std::shared_ptr<Scheduled> next;
        for (const std::shared_ptr<Scheduled>& timer : timers_)
            if (timer->due <= until &&
                (!next || timer->due < next->due || (timer->due == next->due && timer->order < next->order)))
                next = timer;
        return next;
    }

    void dropCancelled() {
        std::erase_if(timers_, [](const std::shared_ptr<Scheduled>& timer) { return timer->cancelled; });
    }

    std::chrono::milliseconds now_{0};
    std::uint64_t nextOrder_ = 0;
    std::vector<std::shared_ptr<Scheduled>> timers_;
    std::deque<std::function<void()>> posted_;
};

} // namespace kestrelbay::testing
