// Any sequence of wlr-foreign-toplevel events, as a compositor (or a client
// that names its own windows) could send them, through the tracker of the
// wlroots source: no crash, stored texts clean and capped, and the
// applications delivered, with the window titles they came with, are exactly
// those a plain list of the activations gives, in order, with repeats of one
// application dropped.
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "toplevel_texts_check.h"

#include "platform/safe_text.h"
#include "platform/wlroots/foreign_toplevel_tracker.h"
#include "support/fake_activation_source.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kestrelbay;

namespace {

// Case-blind, as the desktop-entry lookup is: two app ids can name one
// application. No app id names none.
RunningApplication nameOf(const std::string& appId) {
    if (appId.empty())
        return {};
    std::string lower = appId;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return RunningApplication{lower, lower};
}

// What the events say, kept the simplest way: every toplevel's texts and
// flags, and each activation after startup with the app id it turns out to
// have once its toplevel is described.
struct Model {
    struct Toplevel {
        std::string appId;
        std::string title;
        bool active = false; // activated and not minimised
        bool described = false;
    };
    struct Activation {
        ForeignToplevelTracker::Handle handle;
        std::optional<std::string> appId;
        std::string title; // when the app id became known
    };
    std::map<ForeignToplevelTracker::Handle, Toplevel> toplevels;
    std::vector<Activation> activations;
    bool starting = true;
    std::optional<RunningApplication> baseline;
    // Turning active makes a toplevel the front; so does being marked
    // activated while another one is.
    std::optional<ForeignToplevelTracker::Handle> front;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // The tracker reports every activation; the source it feeds drops repeats.
    using Delivered = std::pair<RunningApplication, std::optional<std::string>>;
    std::vector<Delivered> delivered;
    testing::PublishingSource source;
    source.addObserver([&](const ActivationNotification& notification) {
        delivered.emplace_back(*notification.application, notification.windowTitle);
    });
    source.run(nullptr);
    ForeignToplevelTracker tracker(
        nameOf, [&](const RunningApplication& identity, const std::optional<std::string>& title) {
            source.publish(identity, title);
        });
    Model model;
    std::uint64_t order = 0;
    std::map<ForeignToplevelTracker::Handle, std::uint64_t> lastActivation;

    while (!input.empty()) {
        const auto verb = input.take<std::uint8_t>();
        // Few handles, so that events meet the same toplevel often.
        const ForeignToplevelTracker::Handle handle = input.take<std::uint8_t>() % 6;
        const auto it = model.toplevels.find(handle);
        Model::Toplevel* known = it == model.toplevels.end() ? nullptr : &it->second;
        switch (verb % 8) {
        case 0:
            tracker.created(handle);
            model.toplevels[handle] = {};
            lastActivation.erase(handle);
            if (model.front == handle)
                model.front.reset();
            break;
        case 1:
        case 2: {
            const std::string_view text = input.takeText(input.take<std::uint8_t>() % 40);
            if (verb % 8 == 1) {
                tracker.appId(handle, text);
                if (known)
                    known->appId = safeText(text, maxTextBytes);
            } else {
                tracker.title(handle, text);
                if (known)
                    known->title = safeText(text, maxTextBytes);
            }
            break;
        }
        case 3:
        case 4: {
            const bool on = verb % 8 == 3;
            const bool minimized = input.take<std::uint8_t>() % 4 == 0;
            tracker.state(handle, on, minimized);
            if (!known)
                break;
            const bool active = on && !minimized;
            const bool becameFront = active && (!known->active || model.front != handle);
            if (!active && model.front == handle)
                model.front.reset();
            if (becameFront) {
                model.front = handle;
                lastActivation[handle] = ++order;
                if (!model.starting)
                    model.activations.push_back(
                        {handle, known->described ? std::optional(known->appId) : std::nullopt,
                         known->described ? known->title : std::string()});
            }
            known->active = active;
            break;
        }
        case 5:
            tracker.done(handle);
            if (known && !known->described) {
                known->described = true;
                for (Model::Activation& activation : model.activations)
                    if (activation.handle == handle && !activation.appId) {
                        activation.appId = known->appId;
                        activation.title = known->title;
                    }
            }
            break;
        case 6:
            tracker.closed(handle);
            std::erase_if(model.activations, [handle](const Model::Activation& activation) {
                return activation.handle == handle && !activation.appId;
            });
            model.toplevels.erase(handle);
            lastActivation.erase(handle);
            if (model.front == handle)
                model.front.reset();
            break;
        case 7:
            if (!model.starting)
                break;
            source.setBaseline(tracker.startupComplete());
            model.starting = false;
            {
                std::optional<ForeignToplevelTracker::Handle> front;
                for (const auto& [h, toplevel] : model.toplevels)
                    if (toplevel.active && (!front || lastActivation[h] > lastActivation[*front]))
                        front = h;
                if (front)
                    model.baseline = nameOf(model.toplevels[*front].appId);
            }
            break;
        }
    }

    fuzz::checkToplevelTexts(tracker, model.toplevels);

    // The activations whose app id is known, up to the first that still waits
    // for its toplevel's description, collapsed where one application repeats.
    std::vector<Delivered> expected;
    std::optional<RunningApplication> last = model.baseline;
    for (const Model::Activation& activation : model.activations) {
        if (!activation.appId)
            break;
        const RunningApplication identity = nameOf(*activation.appId);
        if (identity == last)
            continue;
        expected.emplace_back(identity,
                              activation.title.empty() ? std::nullopt : std::optional(activation.title));
        last = identity;
    }
    for (const auto& [identity, title] : delivered)
        FUZZ_CHECK(!title || (!title->empty() && title->size() <= maxTextBytes && fuzz::isValidUtf8(*title) &&
                              fuzz::isFreeOfControls(*title)));
    FUZZ_CHECK(delivered == expected);
    return 0;
}
