/*
 * Prepares what tests need to run the application against a real compositor: recipes chosen by
 * name, an environment that keeps the application apart from the user's session, and a running
 * compositor. A CompositorSession leaves the starting to its TestDesktop and reads the socket and
 * pid from the variables that reports.
 */
#include "compositor_session.h"

#include "kestrelbay_process.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace kestrelbay::testing {
namespace {

const std::vector<CompositorRecipe>& knownRecipes() {
    static const std::vector<CompositorRecipe> recipes{
        {"sway", "sway"},
        {"labwc", "labwc:wlroots"},

        {"mir", "Mir"},
    };
    return recipes;
}

} // namespace

// Mode 0700 is set explicitly because the umask decides what create_directories leaves, and a
// runtime directory must be accessible to its owner alone.
std::vector<std::string> privateAppEnvironment(const std::string& directory) {
    const std::string runtime = directory + "/app-runtime";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    return {"XDG_RUNTIME_DIR=" + runtime, "DBUS_SESSION_BUS_ADDRESS=", "QT_QPA_PLATFORM=offscreen",
            "DISPLAY="};
}

ChildProcess startPrivateKestrelbay(std::vector<std::string> environment, const std::string& directory) {
    // What the caller sets (a bus, a display of its own) stands.
    const std::vector<std::string> given = environment;
    for (const std::string& variable : privateAppEnvironment(directory)) {
        // The name keeps its '=' so that only the same variable counts as set: a caller's
        // QT_QPA_PLATFORMTHEME=x must not suppress the QT_QPA_PLATFORM= default.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        if (std::none_of(given.begin(), given.end(),
                         [&](const std::string& set) { return set.starts_with(name); }))
            environment.push_back(variable);
    }
    ChildProcess::Options options;
    options.environment = std::move(environment);
    options.logFile = directory + "/kestrelbay.log";
    return startKestrelbay(options);
}

// Empty items are skipped, so "sway,,mir" gives two recipes and an empty string gives none. A name
// listed twice is returned twice.
std::vector<CompositorRecipe> compositorRecipes(const std::string& commaSeparatedNames) {
    std::vector<CompositorRecipe> result;
    std::istringstream names(commaSeparatedNames);
    for (std::string name; std::getline(names, name, ',');) {
        if (name.empty())
            continue;
        bool found = false;
        for (const CompositorRecipe& recipe : knownRecipes())
            if (recipe.name == name) {
                result.push_back(recipe);
                found = true;
            }
        if (!found)
            throw std::invalid_argument("no recipe for the compositor " + name);
    }
    return result;
}

// Members initialize in the order the class declares them, and this relies on it: desktop_ needs
// logDirectory_, and socket_ and pid_ need a started desktop_. The parameter has been moved from
// by then, hence the member in its place.
CompositorSession::CompositorSession(const CompositorRecipe& recipe, std::string logDirectory)
    : recipe_(recipe), logDirectory_(std::move(logDirectory)),
      desktop_({recipe.name, "--probe", TOPLEVEL_FOCUS, "--log-dir", logDirectory_},
               logDirectory_ + "/" + recipe.name + "-desktop.log"),
      socket_(desktop_.variable("WAYLAND_DISPLAY")), pid_(std::stoi(desktop_.variable("COMPOSITOR_PID"))) {}

std::vector<std::string> CompositorSession::clientEnvironment() const {
    return {"WAYLAND_DISPLAY=" + socket_, "DISPLAY=", "XDG_SESSION_TYPE=wayland",
            "XDG_CURRENT_DESKTOP=" + recipe_.desktop};
}

// The request goes through the desktop helper rather than as a signal from here, and pid_ keeps
// its old value afterwards.
void CompositorSession::kill() {
    desktop_.command("kill");
}

} // namespace kestrelbay::testing
