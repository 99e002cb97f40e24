#include "compositor_session.h"

#include "kestrelbay_process.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;

const std::vector<CompositorRecipe>& knownRecipes() {
    static const std::vector<CompositorRecipe> recipes{
        {"sway", "sway"},
        {"labwc", "labwc:wlroots"},

        {"mir", "Mir"},
    };
    return recipes;
}

// A Wayland socket the compositor made in its runtime folder, or empty.
std::string findSocket(const std::string& directory) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && entry.is_socket(error))
            return entry.path().string();
    }
    return {};
}

} // namespace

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
        const std::string name = variable.substr(0, variable.find('=') + 1);
        if (std::none_of(given.begin(), given.end(), [&](const std::string& set) { return set.starts_with(name); }))
            environment.push_back(variable);
    }
    ChildProcess::Options options;
    options.environment = std::move(environment);
    options.logFile = directory + "/kestrelbay.log";
    return startKestrelbay(options);
}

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

CompositorSession::CompositorSession(const CompositorRecipe& recipe, std::string logDirectory)
    : recipe_(recipe), logDirectory_(std::move(logDirectory)) {
    std::string pattern = "/tmp/kestrelbay-" + recipe.name + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the compositor's runtime folder");
    runtimeDirectory_ = pattern;
    std::vector<std::string> argv = prepare(recipe);
    ChildProcess::Options options;
    options.logFile = logDirectory_ + "/" + recipe.name + ".log";
    options.environment = {"XDG_RUNTIME_DIR=" + runtimeDirectory_,
                           "HOME=" + runtimeDirectory_,
                           "XDG_CONFIG_HOME=" + runtimeDirectory_ + "/config",
                           "WAYLAND_DISPLAY=",
                           "DISPLAY=",
                           "WLR_BACKENDS=headless",
                           "WLR_LIBINPUT_NO_DEVICES=1",
                           "WLR_RENDERER=pixman"};
    // Mir names its socket after WAYLAND_DISPLAY, and an empty one is the
    // runtime folder itself; it takes no option for the name.
    if (recipe.name == "mir")
        std::replace(options.environment.begin(), options.environment.end(), std::string("WAYLAND_DISPLAY="),
                     std::string("WAYLAND_DISPLAY=wayland-0"));
    if (recipe.name == "sway") {
        // sway 1.7 refuses root; later ones do not mind running as nobody.
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        for (const auto& entry : std::filesystem::recursive_directory_iterator(runtimeDirectory_))
            if (chown(entry.path().c_str(), nobody, nobody) != 0)
                throw std::runtime_error("cannot hand " + entry.path().string() + " to nobody");
        if (chown(runtimeDirectory_.c_str(), nobody, nobody) != 0)
            throw std::runtime_error("cannot hand the runtime folder to nobody");
    }
    chmod(runtimeDirectory_.c_str(), 0700);
    process_ = ChildProcess(argv, options);
    if (!waitUntilReady()) {
        process_.stop(SIGTERM);
        throw std::runtime_error(recipe.name + " did not come up; see " + options.logFile);
    }
}

CompositorSession::~CompositorSession() {
    process_.stop(SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDirectory_, ignored);
}

// The command line, after writing whatever configuration it needs.
std::vector<std::string> CompositorSession::prepare(const CompositorRecipe& recipe) {
    const std::string config = runtimeDirectory_ + "/config";
    std::filesystem::create_directories(config);
    if (recipe.name == "sway") {
        std::ofstream(config + "/sway") << "xwayland disable\n";
        return {"sway", "-c", config + "/sway"};
    }
    if (recipe.name == "labwc") {
        std::filesystem::create_directories(config + "/labwc");
        std::ofstream(config + "/labwc/rc.xml")
            << "<labwc_config><core><xwaylandPersistence>no</xwaylandPersistence>"
               "</core></labwc_config>\n";
        return {"labwc", "-C", config + "/labwc"};
    }
    if (recipe.name == "mir") {
        // Mir offers the protocol only when told to. Mir 2.20 and 2.28 ship
        // no stub input and take no socket name: the default input finds no
        // devices in the test's environment, and the socket is found in the
        // private runtime folder. The kiosk shell rather than miral-shell:
        // miral-shell always opens a splash window at start, nameless and
        // focused, which closes by itself at a moment no test can know;
        // the kiosk's can be turned off.
        return {"miral-kiosk", "--show-splash=false", "--platform-display-libs=mir:virtual",
                "--virtual-output=1280x800", "--add-wayland-extensions=zwlr_foreign_toplevel_manager_v1"};
    }
    throw std::invalid_argument("no recipe for the compositor " + recipe.name);
}

bool CompositorSession::waitUntilReady() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && process_.running()) {
        socket_ = findSocket(runtimeDirectory_);
        if (!socket_.empty()) {
            // The socket may come before the globals: a client of ours says
            // when the protocol and a seat are there.
            ChildProcess::Options options;
            options.environment = {"WAYLAND_DISPLAY=" + socket_};
            options.logFile = logDirectory_ + "/probe.log";
            ChildProcess probe({TOPLEVEL_FOCUS, "--probe"}, options);
            const int status = probe.waitExit(30s);
            if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::vector<std::string> CompositorSession::clientEnvironment() const {
    return {"WAYLAND_DISPLAY=" + socket_, "DISPLAY=", "XDG_SESSION_TYPE=wayland",
            "XDG_CURRENT_DESKTOP=" + recipe_.desktop};
}

void CompositorSession::kill() {
    process_.stop(SIGKILL);
}

} // namespace kestrelbay::testing
