#pragma once

namespace kestrelbay {

// What became of the events window a later start asked the running
// instance for.
enum class ShowOutcome {
    Active, // it is the active window
    Behind, // shown, but the desktop kept another window in front
};

// The sentence a later start prints for it, on every platform.
inline const char* handOverSentence(ShowOutcome outcome) {
    switch (outcome) {
    case ShowOutcome::Active:
        return "Kestrelbay is already running; its events window was brought to the front.\n";
    case ShowOutcome::Behind:
        return "Kestrelbay is already running; its events window is open, but the desktop kept another "
               "window in front of it.\n";
    }
    return "";
}

} // namespace kestrelbay
