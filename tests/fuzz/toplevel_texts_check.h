#pragma once

#include "fuzz_check.h"
#include "utf8_check.h"

#include "platform/safe_text.h"

#include <utility>

namespace kestrelbay::fuzz {

// The tracker knows the toplevels of the model and no others, each with the
// model's app id and title, clean and capped.
template <class Tracker, class Toplevels>
void checkToplevelTexts(const Tracker& tracker, const Toplevels& model) {
    FUZZ_CHECK(tracker.toplevelCount() == model.size());
    for (const auto& [handle, toplevel] : model) {
        for (const auto& [stored, expected] : {std::pair(tracker.appIdOf(handle), toplevel.appId),
                                               std::pair(tracker.titleOf(handle), toplevel.title)}) {
            FUZZ_CHECK(stored && *stored == expected);
            FUZZ_CHECK(stored->size() <= maxTextBytes && isValidUtf8(*stored) && isFreeOfControls(*stored));
        }
    }
}

} // namespace kestrelbay::fuzz
