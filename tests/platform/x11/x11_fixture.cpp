#include "x11_fixture.h"

#include "test_environment.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kestrelbay::testing {
namespace {

struct PumpState {
    X11ActivationSource* source;
    bool lost = false;
    bool timedOut = false;
};

gboolean onReadable(gint, GIOCondition, gpointer data) {
    auto* state = static_cast<PumpState*>(data);
    state->lost = state->lost || !state->source->dispatch();
    return G_SOURCE_CONTINUE;
}

gboolean onClientReadable(gint, GIOCondition, gpointer) {
    return G_SOURCE_CONTINUE;
}

gboolean onTimeout(gpointer data) {
    static_cast<PumpState*>(data)->timedOut = true;
    return G_SOURCE_REMOVE;
}

} // namespace

void X11Test::SetUp() {
    logDirectory = TestEnvironment::current().makeDirectory("session");
    session = std::make_unique<X11Session>(logDirectory);
    if (withWindowManager())
        session->startWindowManager();
    client = std::make_unique<TestClient>(session->display());
}

void X11Test::TearDown() {
    source.reset();
    client.reset();
    session.reset();
    std::error_code ignored;
    std::filesystem::remove_all(logDirectory, ignored);
}

void X11Test::connectSource() {
    std::string error;
    source = X11ActivationSource::connect(session->display().c_str(), poller, warnings, error);
    ASSERT_TRUE(source) << error;
    source->addObserver([this](const ActivationNotification& notification) {
        if (notification.application)
            recorded.push_back(*notification.application);
    });
    source->run([this](const std::string&) { connectionLost = true; });
}

bool X11Test::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    PumpState state{source.get()};
    GSource* readable = g_unix_fd_source_new(source->fileDescriptor(), G_IO_IN);
    g_source_set_callback(readable, G_SOURCE_FUNC(onReadable), &state, nullptr);
    g_source_attach(readable, nullptr);
    GSource* clientReadable = g_unix_fd_source_new(xcb_get_file_descriptor(client->connection()), G_IO_IN);
    g_source_set_callback(clientReadable, G_SOURCE_FUNC(onClientReadable), nullptr, nullptr);
    g_source_attach(clientReadable, nullptr);
    const guint timer = g_timeout_add(static_cast<guint>(timeout.count()), onTimeout, &state);
    // The condition is judged once per round and that verdict returned: asked
    // again at the end, a focus moved meanwhile (openbox focuses a new window
    // a little after managing it) would turn a seen success into a failure.
    bool finished = false;
    while (!(finished = done()) && !state.timedOut && !state.lost) {
        // The condition's own round trips may have queued client events that
        // no longer show on the socket; then look again without blocking.
        const bool clientHadEvents = client->drainEvents();
        g_main_context_iteration(nullptr, !clientHadEvents);
    }
    g_source_destroy(clientReadable);
    g_source_unref(clientReadable);
    g_source_destroy(readable);
    g_source_unref(readable);
    if (!state.timedOut)
        g_source_remove(timer);
    // A real watcher reads its socket while the test goes on; this one reads
    // it only inside a pump, and a condition already true leaves it behind
    // (its focus selection on a new window late, the property changes of
    // several switches read once). The condition's round trips have made the
    // server flush what it had for the watcher too, so one read catches up.
    if (finished && !state.lost)
        state.lost = !source->dispatch();
    connectionLost = connectionLost || state.lost;
    // A loop left on a timeout or a lost connection asks once more, now that
    // connectionLost is up to date.
    return finished || done();
}

bool X11Test::waitForRecords(std::size_t count) {
    return pumpUntil([&] { return recorded.size() >= count; });
}

xcb_window_t X11Test::map(const WindowSpec& spec) {
    const xcb_window_t window = client->map(spec, false);
    if (source)
        EXPECT_TRUE(pumpUntil([&] { return client->isManaged(window); })) << "a test window was not managed";
    else
        EXPECT_TRUE(client->waitUntil([&] { return client->isManaged(window); }, std::chrono::seconds(10)));
    return window;
}

bool X11Test::waitActive(xcb_window_t window) {
    if (!source)
        return client->waitActive(window);
    return pumpUntil([&] { return client->isActive(window); });
}

bool X11Test::frontBeforeWatching(xcb_window_t window) {
    client->activate(window);
    return client->waitUntil([&] { return client->isActive(window) && client->activeWindow() == window; },
                             std::chrono::seconds(10)) &&
           client->syncWithWindowManager(); // every focus event so far is in the log
}

void X11Test::settleWith(const std::string& sentinelName) {
    const xcb_window_t sentinel = map(app(sentinelName));
    client->activate(sentinel);
    ASSERT_TRUE(pumpUntil([&] { return !recorded.empty() && recorded.back().localizedName == sentinelName; }))
        << "the sentinel " << sentinelName << " was not recorded";
}

WindowSpec X11Test::app(const std::string& name) {
    std::string instance = name;
    std::transform(instance.begin(), instance.end(), instance.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    WindowSpec spec;
    spec.instance = instance;
    spec.className = name;
    return spec;
}

std::vector<std::string> X11Test::focusHistory(const std::map<xcb_window_t, std::string>& names,
                                               std::size_t from) const {
    // A condition's round trips read focus events into xcb's queue that
    // nothing has handled yet; they belong to what happened.
    client->drainEvents();
    std::vector<std::string> history;
    const std::vector<xcb_window_t>& log = client->focusLog();
    for (std::size_t i = from; i < log.size(); ++i) {
        const auto name = names.find(log[i]);
        if (name != names.end() && (history.empty() || history.back() != name->second))
            history.push_back(name->second);
    }
    return history;
}

std::vector<std::string> X11Test::recordedNames() const {
    std::vector<std::string> names;
    for (const RunningApplication& application : recorded)
        names.push_back(application.localizedName.value_or("(none)"));
    return names;
}

} // namespace kestrelbay::testing
