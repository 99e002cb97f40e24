#pragma once

#include "extension_files.h"
#include "shell_extension.h"

#include <QDBusConnection>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrelbay::gnome {

// What decides whether our extension can serve this session.
struct ExtensionFacts {
    std::optional<ExtensionState> state; // nothing when the running Shell does not know it
    bool listedEnabled = false;          // in org.gnome.shell enabled-extensions
    bool listedDisabled = false;         // in org.gnome.shell disabled-extensions: the user turned it off
    bool userExtensionsOff = false;      // org.gnome.shell disable-user-extensions
    bool matchingCopyInstalled = false;  // the copy the Shell would load at login fits this Shell
    // The copy the running Shell judged names this Shell's version: a state
    // it gave that copy is its verdict on the right copy, and a new login
    // would change nothing.
    bool shellCopyFits = false;
    // Our copy in the user's folder comes from an older Kestrelbay and lacks
    // what this one needs; the Shell runs it, or would at the next login.
    bool userCopyOutdated = false;
};

enum class SetupAction {
    Monitor,         // active now
    EnableNow,       // loaded, never turned on (a packaged copy): the Shell can start it at once
    InstallForLogin, // install (when needed) and list it; the Shell loads it at the next login
    UpdateForLogin,  // replace an older copy the Shell runs; the Shell loads ours at the next login
    LeaveTurnedOff,  // the user turned it off: say how to turn it on, change nothing
    UserExtensionsOff,
    ShellFailed, // the Shell knows it but will not run it
};

// What the Shell's state number means, for the user: "out of date (OUT_OF_DATE)" and so on.
std::string describeState(int state);

SetupAction planSetup(const ExtensionFacts& facts);

// A change Kestrelbay is about to make in the user's GNOME, put to the user
// before anything is changed.
struct SetupProposal {
    std::string title;   // the question
    std::string details; // what will change, and what follows
    std::string accept;  // the name of the button that goes ahead: "Install", "Turn On"
    // How to make the same change later, for a user who says no or cannot be asked.
    std::string later;
};

// Asks the user; true to go ahead. Nothing has changed when it is called.
using AskUser = std::function<bool(const SetupProposal&)>;

struct SetupResult {
    bool ready = false;
    // When not ready: the user said no (or could not be asked), and nothing was changed.
    bool declined = false;
    // When not ready: GNOME Shell itself refuses our extension, so no step of
    // ours (installing, a login) can help; otherwise the user can.
    bool shellRefuses = false;
    std::string title; // when not ready: a short headline, and what the user can do
    std::string details;
};

// Checks through the running Shell whether our extension is active and, if
// it is not, does what it safely can once the user agrees (installs it for
// the user, lists it as enabled, or starts a loaded copy) and says what is
// left for the user. Nothing and a reason in error when the Shell cannot be
// asked at all.
std::optional<SetupResult> ensureExtensionActive(QDBusConnection& bus, const ExtensionFiles& files,
                                                 const AskUser& ask, std::string& error);

} // namespace kestrelbay::gnome
