// Any sequence of ext-foreign-toplevel-list and cosmic-toplevel-info events,
// as a compositor (or a client that names its own windows) could send them,
// through the tracker of the COSMIC source: no crash, texts in effect clean
// and capped, and the applications and titles (none for an untitled window)
// delivered are exactly those a plain list of the changes gives, in order,
// with repeats of one application dropped.
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "toplevel_texts_check.h"

#include "platform/cosmic/cosmic_toplevel_tracker.h"
#include "platform/safe_text.h"
#include "support/fake_activation_source.h"
#include "support/toplevel_script.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kestrelbay;
using Handle = CosmicToplevelTracker::Handle;

namespace {

// What the events say, kept the simplest way: each toplevel's texts and
// flag in effect, what waits for its `done` in the order it began, and every
// activation after startup.
struct Model {
    struct Toplevel {
        std::string appId;
        std::string title;
        bool active = false;
        std::uint64_t activatedAt = 0;
    };
    struct Changes {
        std::optional<std::string> appId;
        std::optional<std::string> title;
        std::optional<bool> active;
    };
    std::map<Handle, Toplevel> toplevels;
    std::vector<std::pair<Handle, Changes>> waiting;
    std::vector<std::pair<RunningApplication, std::optional<std::string>>> activations;
    std::uint64_t order = 0;
    bool starting = true;
    std::optional<RunningApplication> baseline;

    Changes* changesOf(Handle handle) {
        if (!toplevels.count(handle))
            return nullptr;
        for (auto& [h, changes] : waiting)
            if (h == handle)
                return &changes;
        return &waiting.emplace_back(handle, Changes{}).second;
    }
    void take(Handle handle, const Changes& changes) {
        const auto it = toplevels.find(handle);
        if (it == toplevels.end())
            return;
        Toplevel& toplevel = it->second;
        toplevel.appId = changes.appId.value_or(toplevel.appId);
        toplevel.title = changes.title.value_or(toplevel.title);
        if (!changes.active)
            return;
        if (*changes.active && !toplevel.active) {
            toplevel.activatedAt = ++order;
            if (!starting)
                activations.emplace_back(testing::nameIgnoringCase(toplevel.appId),
                                         toplevel.title.empty() ? std::nullopt
                                                                : std::optional(toplevel.title));
        }
        toplevel.active = *changes.active;
    }
    void done(Handle handle) {
        const auto it = std::find_if(waiting.begin(), waiting.end(),
                                     [handle](const auto& w) { return w.first == handle; });
        Changes changes;
        if (it != waiting.end()) {
            changes = it->second;
            waiting.erase(it);
        }
        take(handle, changes);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // The tracker reports every activation; the source it feeds drops repeats.
    std::vector<std::pair<RunningApplication, std::optional<std::string>>> delivered;
    testing::PublishingSource source;
    source.addObserver([&](const ActivationNotification& notification) {
        delivered.emplace_back(*notification.application, notification.windowTitle);
    });
    source.run(nullptr);
    CosmicToplevelTracker tracker(testing::nameIgnoringCase, [&](const RunningApplication& identity,
                                                                 const std::optional<std::string>& title) {
        source.publish(identity, title);
    });
    Model model;

    while (!input.empty()) {
        const auto verb = input.take<std::uint8_t>();
        // Few handles, so that events meet the same toplevel often.
        const Handle handle = input.take<std::uint8_t>() % 6;
        switch (verb % 8) {
        case 0:
            tracker.created(handle);
            std::erase_if(model.waiting, [handle](const auto& w) { return w.first == handle; });
            model.toplevels[handle] = {};
            break;
        case 1:
        case 2: {
            const std::string_view text = input.takeText(input.take<std::uint8_t>() % 40);
            Model::Changes* changes = model.changesOf(handle);
            if (verb % 8 == 1) {
                tracker.appId(handle, text);
                if (changes)
                    changes->appId = safeText(text, maxTextBytes);
            } else {
                tracker.title(handle, text);
                if (changes)
                    changes->title = safeText(text, maxTextBytes);
            }
            break;
        }
        case 3: {
            const auto flags = input.take<std::uint8_t>();
            const bool activated = flags & 1;
            const bool minimized = flags & 2;
            tracker.state(handle, activated, minimized);
            if (Model::Changes* changes = model.changesOf(handle))
                changes->active = activated && !minimized;
            break;
        }
        case 4:
            tracker.done(handle);
            model.done(handle);
            break;
        case 5: {
            tracker.batchDone();
            const auto batch = std::exchange(model.waiting, {});
            for (const auto& [h, changes] : batch)
                model.take(h, changes);
            break;
        }
        case 6:
            tracker.closed(handle);
            std::erase_if(model.waiting, [handle](const auto& w) { return w.first == handle; });
            model.toplevels.erase(handle);
            break;
        case 7: {
            if (!model.starting)
                break;
            source.setBaseline(tracker.startupComplete());
            model.starting = false;
            const Model::Toplevel* front = nullptr;
            for (const auto& [h, toplevel] : model.toplevels)
                if (toplevel.active && (!front || toplevel.activatedAt > front->activatedAt))
                    front = &toplevel;
            if (front)
                model.baseline = testing::nameIgnoringCase(front->appId);
            break;
        }
        }
    }

    fuzz::checkToplevelTexts(tracker, model.toplevels);

    // Every activation, collapsed where one application repeats.
    std::vector<std::pair<RunningApplication, std::optional<std::string>>> expected;
    std::optional<RunningApplication> last = model.baseline;
    for (const auto& activation : model.activations) {
        if (last && activation.first.isSameApplication(*last))
            continue;
        expected.push_back(activation);
        last = activation.first;
    }
    FUZZ_CHECK(delivered == expected);
    return 0;
}
