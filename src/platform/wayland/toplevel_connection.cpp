#include "toplevel_connection.h"

#include <poll.h>

#include <chrono>
#include <system_error>
#include <utility>

namespace kestrelbay {
namespace {

// A compositor describes its windows within a frame or two of the bind (COSMIC's
// states come after a request of ours); one that sends nothing in this time
// is not answering.
constexpr std::chrono::seconds startupTimeout{5};

} // namespace

std::unique_ptr<ToplevelConnection> ToplevelConnection::open(std::unique_ptr<WaylandConnection> connection,
                                                             const ToplevelProtocol& protocol, int wakeFd,
                                                             ToplevelBinding::Report report,
                                                             std::string& error) {
    if (!protocol.isOffered(*connection)) {
        error = std::string("the compositor does not offer ") + protocol.name;
        return nullptr;
    }
    std::unique_ptr<ToplevelConnection> self(new ToplevelConnection(std::move(connection)));
    report.startFrom = [self = self.get(), startFrom = std::move(report.startFrom)](
                           const std::optional<RunningApplication>& front) {
        self->started_ = true;
        startFrom(front);
    };
    self->binding_ = protocol.bind(*self->connection_, std::move(report), error);
    if (!self->binding_ || !self->connection_->roundtrip(error) || !self->binding_->watching(error))
        return nullptr;
    try {
        self->reader_ = std::make_unique<WaylandReader>(self->connection_->display(), wakeFd);
    } catch (const std::system_error& failure) {
        error = failure.what();
        return nullptr;
    }
    if (!self->awaitStart(wakeFd, error))
        return nullptr;
    return self;
}

ToplevelConnection::ToplevelConnection(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {}

ToplevelConnection::~ToplevelConnection() {
    // The reader must be gone before the display it reads, and the
    // binding's objects before the display they live on.
    reader_.reset();
    binding_.reset();
}

bool ToplevelConnection::awaitStart(int wakeFd, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + startupTimeout;
    while (!started_) {
        // Sends what the events so far asked for (a new toplevel's state)
        // and handles what has been read.
        std::string why;
        if (!dispatch(why)) {
            if (!started_) {
                error = why;
                return false;
            }
            // Ended right behind the start, whose switches have been told:
            // the source connects again at its next wake.
            WaylandReader::addWake(wakeFd);
            break;
        }
        if (started_)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "the compositor did not describe its windows within " +
                    std::to_string(startupTimeout.count()) + " s";
            return false;
        }
        pollfd woken{wakeFd, POLLIN, 0};
        poll(&woken, 1, static_cast<int>(left.count()));
        WaylandReader::takeWakes(wakeFd);
    }
    // Once started, a connection the compositor ends is the source's to
    // connect again, at its next dispatch.
    connection_->flush();
    return true;
}

std::optional<std::uint32_t> ToplevelConnection::activate(const OwnWindow& window) {
    if (!binding_->canRaise())
        return std::nullopt;
    const std::optional<std::uint32_t> handle = binding_->toplevels().findOwn(window);
    return handle && binding_->activate(*handle) ? handle : std::nullopt;
}

bool ToplevelConnection::dispatch(std::string& error) {
    if (!connection_->dispatchRead(error) || !binding_->watching(error))
        return false;
    if (reader_->ended()) {
        // Whatever it read before it ended is handled above.
        error = connection_->failed() ? connection_->failure() : "the connection cannot be read";
        return false;
    }
    return true;
}

} // namespace kestrelbay
