/*
 * Puts several desktops behind one interface, so that a test can open windows by name, activate
 * them and start an application without knowing which window system runs. Each desktop starts its
 * session or compositor in its constructor and builds the application's environment from it in
 * appOptions. Activation takes a list of names whose last entry is the window meant to end up
 * active; the X11, wlroots and KWin desktops check that and throw if it fails. What a desktop does
 * not support falls back to base methods that throw.
 */
#include "desktops.h"

#include <stdexcept>
#include <thread>

namespace kestrelbay::testing {

using namespace std::chrono_literals;

// A default that throws rather than does nothing, so a test that needs X11 windows fails at once
// on a desktop without them.
void Desktop::openX11(const std::string& name, const TestApp&) {
    throw std::logic_error("no X11 windows on this desktop: " + name);
}

void Desktop::end() {
    throw std::logic_error("this desktop is not ended under the tests");
}

LossMessage Desktop::lossMessage() const {
    throw std::logic_error("this desktop is not ended under the tests");
}

// client_ connects to the display that session_ provides, so session_ has to be constructed first.
X11Desktop::X11Desktop(const std::string& logDirectory, const std::vector<std::string>& serverArguments)
    : session_(logDirectory, serverArguments), client_(session_.display()) {
    session_.startWindowManager();
    session_.startTray();
}

ChildProcess::Options X11Desktop::appOptions(const std::string& logFile) const {
    return session_.clientOptions(logFile);
}

void X11Desktop::open(const std::string& name, const TestApp& app) {
    windows_[name] = client_.map(app.x11);
}

// All but the last window are activated without waiting, so focus moves on quickly: for a, b, c it
// is a, 5 ms, b, 5 ms, then c with a wait. The list must not be empty, and a name that was never
// opened makes at() throw.
void X11Desktop::activate(const std::vector<std::string>& names) {
    // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        client_.activate(windows_.at(names[i]));
        std::this_thread::sleep_for(5ms); // the steal's length, not a wait for a result
    }
    activate(windows_.at(names.back()));
}

void X11Desktop::activate(xcb_window_t window) {
    client_.activate(window);
    if (!client_.waitActive(window))
        throw std::runtime_error("the window manager never made the window active");
}

LossMessage X11Desktop::lossMessage() const {
    // Qt's own connection may notice first and end the process itself; the
    // user reads the same one line either way.
    return {"Kestrelbay: lost the connection to the X display: ", "The X11 connection broke", -1};
}

// Two helpers share the compositor: windows_ owns the test windows, and focus_ runs the
// toplevel_focus program, which is driven by lines on its input and answers on its output. No
// command may be sent before it has said \"ready\".
WlrootsDesktop::WlrootsDesktop(const CompositorRecipe& recipe, const std::string& logDirectory)
    : logDirectory_(logDirectory), compositor_(recipe, logDirectory),
      windows_(compositor_.clientEnvironment(), logDirectory + "/client.log") {
    ChildProcess::Options options;
    options.environment = compositor_.clientEnvironment();
    options.logFile = logDirectory + "/focus.log";
    options.readOutput = true;
    options.writeInput = true;
    focus_ = ChildProcess({TOPLEVEL_FOCUS}, options);
    if (!focus_.output().waitFor("ready", 30s))
        throw std::runtime_error("toplevel_focus did not start; see focus.log");
}

ChildProcess::Options WlrootsDesktop::appOptions(const std::string& logFile) const {
    ChildProcess::Options options;
    options.environment = compositor_.clientEnvironment();
    for (const std::string& variable : privateAppEnvironment(logDirectory_))
        if (!variable.starts_with("DISPLAY="))
            options.environment.push_back(variable);
    options.logFile = logFile;
    return options;
}

// Returns only when toplevel_focus has listed the window too; it is a separate client, and a later
// activate by name depends on it knowing the window.
void WlrootsDesktop::open(const std::string& name, const TestApp& app) {
    windows_.open(name, app.appId, name);
    command("wait-listed " + name, "listed " + name);
}

void WlrootsDesktop::activate(const std::vector<std::string>& names) {
    requestActivation(names);
    command("wait-active " + names.back(), "active " + names.back());
}

// The answer \"sent\" confirms only that the requests went out. Use activate to wait until the
// last window is active as well.
void WlrootsDesktop::requestActivation(const std::vector<std::string>& names) {
    std::string line = "activate";
    for (const std::string& name : names)
        line += " " + name;
    command(line, "sent");
}

void WlrootsDesktop::close(const std::string& name) {
    windows_.send("close " + name);
    if (!windows_.output().waitFor("closed " + name, 30s))
        throw std::runtime_error("cannot close " + name);
}

// Skips lines left over from other commands until one starts with \"now\". \"now a\" gives \"a\";
// a bare \"now\" has no text after the fourth character and gives an empty string. The 30 seconds
// apply to each line, not to the whole search.
std::string WlrootsDesktop::activeNow() {
    if (!focus_.writeInput("which-active\n"))
        throw std::runtime_error("toplevel_focus no longer reads; see focus.log");
    while (const std::optional<std::string> line = focus_.output().next(30s))
        if (line->starts_with("now"))
            return line->size() > 4 ? line->substr(4) : "";
    throw std::runtime_error("toplevel_focus did not say which windows are active");
}

LossMessage WlrootsDesktop::lossMessage() const {
    return {"Kestrelbay: lost the connection to the Wayland compositor", "", 1};
}

// One exchange with toplevel_focus. If the write fails, the wait is skipped and the error comes at
// once instead of after 30 seconds.
void WlrootsDesktop::command(const std::string& line, const std::string& answer) {
    if (!focus_.writeInput(line + "\n") || !focus_.output().waitFor(answer, 30s))
        throw std::runtime_error("toplevel_focus did not answer \"" + line + "\" with \"" + answer +
                                 "\"; see focus.log");
}

std::vector<std::string> plasmaWaylandEnvironment(std::vector<std::string> environment) {
    environment.insert(environment.end(),
                       {"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE", "QT_QPA_PLATFORM=wayland",
                        // In the sanitizer build: stacks through libwayland-client are
                        // unwound only this way (see tests/lsan.supp).
                        "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0"});
    return environment;
}

KWinDesktop::KWinDesktop(const std::string& logDirectory)
    : logDirectory_(logDirectory), session_(logDirectory) {}

ChildProcess::Options KWinDesktop::appOptions(const std::string& logFile) const {
    ChildProcess::Options options;
    options.environment = plasmaWaylandEnvironment(session_.clientEnvironment());
    options.logFile = logFile;
    return options;
}

// The Wayland client starts with the first window, so a test that opens only X11 windows runs
// without it; openX11 does the same for its client.
void KWinDesktop::open(const std::string& name, const TestApp& app) {
    if (!wayland_)
        wayland_ = std::make_unique<WaylandClient>(session_.clientEnvironment(),
                                                   logDirectory_ + "/wayland-client.log");
    wayland_->open(name, app.appId, name);
}

void KWinDesktop::openX11(const std::string& name, const TestApp& app) {
    if (!x11_)
        x11_ = std::make_unique<TestClient>(session_.xDisplay());
    WindowSpec spec = app.x11;
    // Replaces the instance from the test's spec, so the window can be told apart by the name
    // given here.
    spec.instance = name;
    x11_->map(spec);
}

// The whole list goes to KWin in a single call, which returns the window active at the end; only
// that one is compared, so the earlier names are not checked.
void KWinDesktop::activate(const std::vector<std::string>& names) {
    // One script run.
    const std::string active = session_.activate(names);
    if (active != names.back())
        throw std::runtime_error("KWin made \"" + active + "\" active, not " + names.back());
}

std::optional<bool> KWinDesktop::appStateLoaded() {
    return session_.isScriptLoaded(QStringLiteral("kestrelbay_activations"));
}

CosmicDesktop::CosmicDesktop(const std::string& logDirectory)
    : logDirectory_(logDirectory), compositor_(logDirectory) {}

ChildProcess::Options CosmicDesktop::appOptions(const std::string& logFile) const {
    ChildProcess::Options options;
    options.environment = {"WAYLAND_DISPLAY=" + compositor_.waylandSocket(), "XDG_SESSION_TYPE=wayland",
                           "XDG_CURRENT_DESKTOP=COSMIC"};
    const std::vector<std::string> privateEnvironment = privateAppEnvironment(logDirectory_);
    options.environment.insert(options.environment.end(), privateEnvironment.begin(),
                               privateEnvironment.end());
    options.logFile = logFile;
    return options;
}

void CosmicDesktop::open(const std::string& name, const TestApp& app) {
    compositor_.run("open " + name + " " + app.appId + " " + name);
}

// Sends one line for the whole list: a and b become \"focus a b\".
void CosmicDesktop::activate(const std::vector<std::string>& names) {
    std::string line = "focus";
    for (const std::string& name : names)
        line += " " + name;
    compositor_.run(line);
}

LossMessage CosmicDesktop::lossMessage() const {
    return {"Kestrelbay: lost the connection to the Wayland compositor: the compositor closed the connection",
            "", 1};
}

} // namespace kestrelbay::testing
