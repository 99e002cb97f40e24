#pragma once

#include "child_process.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// cosmic_test_compositor, a Wayland server that lists toplevels the way
// cosmic-comp does (or, offering "wlr", the way wlroots does), started by the
// test and stopped by pid. The test scripts the toplevels through its input;
// see cosmic_test_compositor.c.
class CosmicCompositor {
  public:
    struct Options {
        std::string offer = "ext,cosmic";            // the globals: ext, cosmic, wlr, manager, seat
        int infoVersion = 3;                         // zcosmic_toplevel_info_v1's
        std::string capabilities = "close,activate"; // zcosmic_toplevel_manager_v1's
    };

    // Returns once it accepts clients; its socket is in runtimeDirectory and
    // its output goes to compositor.log there.
    explicit CosmicCompositor(const std::string& runtimeDirectory, const Options& options);
    explicit CosmicCompositor(const std::string& runtimeDirectory)
        : CosmicCompositor(runtimeDirectory, Options{}) {}
    ~CosmicCompositor();
    CosmicCompositor(const CosmicCompositor&) = delete;
    CosmicCompositor& operator=(const CosmicCompositor&) = delete;

    // The socket as an absolute path, good for WAYLAND_DISPLAY.
    const std::string& waylandSocket() const { return waylandSocket_; }

    // Runs one line of the script and returns once its events are sent;
    // throws when the compositor refuses it or does not answer.
    void run(const std::string& line);
    // Sends one line without waiting, for an answer that waits on a client
    // the test itself drives (`await`): answered() tells when it came.
    void send(const std::string& line);
    // Whether the answer to what was sent has come; throws on a refusal.
    bool answered();
    // The toplevels clients have asked the manager to activate so far, by
    // name, oldest first. Each is printed before the compositor sends the
    // state that answers it, so a client that has seen that state finds it here.
    const std::vector<std::string>& activations();
    // Ends the connection of every client, as a compositor drops one that
    // falls behind, and lives on; how many it ended.
    int drop();
    // How many clients have had every open toplevel with its state, as after
    // their bind, so far.
    int clientsBound();
    // What it prints, for a test that waits on it with other programs.
    LineReader& output() { return process_.output(); }
    // Ends it at once, as a crash would.
    void kill();

  private:
    // The next answer to a line of the script; news is set aside.
    std::optional<std::string> nextAnswer(std::chrono::milliseconds timeout);
    // Sets the line aside when it is news (an activation, a client bound or
    // clients dropped) rather than an answer.
    bool isNews(const std::string& line);
    // Sets aside the news that has arrived.
    void takeNews();

    std::string waylandSocket_;
    ChildProcess process_;
    std::vector<std::string> activations_;
    int clientsBound_ = 0;
    int dropped_ = 0;
};

} // namespace kestrelbay::testing
