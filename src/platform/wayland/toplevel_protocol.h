#pragma once

#include "platform/desktop/toplevel_table.h"
#include "platform/own_window.h"
#include "platform/running_application.h"
#include "toplevel_report.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrelbay {

class WaylandConnection;

// One toplevel protocol bound on a connection: its listeners feed the
// protocol's tracker, and it asks the compositor to activate a toplevel.
// Everything else (the reading, the reconnect, the naming) is the source's.
class ToplevelBinding {
  public:
    using Handle = ToplevelTable::Handle;
    // Told once, when the compositor's first description of its toplevels is
    // complete: the application in front then, where the source starts from.
    using StartFrom = std::function<void(const std::optional<RunningApplication>&)>;
    // Where the tracker's reports go.
    struct Report {
        ToplevelReport::Namer name;
        ToplevelReport::Deliver deliver;
        StartFrom startFrom;
    };

    ToplevelBinding() = default;
    ToplevelBinding(const ToplevelBinding&) = delete;
    ToplevelBinding& operator=(const ToplevelBinding&) = delete;
    virtual ~ToplevelBinding() = default;

    // Whether the compositor still reports its windows; why not in error.
    virtual bool watching(std::string& error) const = 0;
    // The toplevels as the tracker knows them.
    virtual const ToplevelTable& toplevels() const = 0;
    // Whether our own windows can be brought forward through the protocol.
    virtual bool canRaise() const = 0;
    // Asks the compositor to activate that toplevel; false when it cannot be asked.
    virtual bool activate(Handle handle) = 0;
};

// A protocol that tells which toplevel is active: all a Wayland toplevel
// source needs to know of it.
struct ToplevelProtocol {
    // What the compositor must offer, for messages.
    const char* name;
    bool (*isOffered)(const WaylandConnection& connection);
    // Binds it on a connection whose compositor offers it; the requests go
    // out with the connection's next roundtrip. Nothing, and why in error,
    // when it cannot.
    std::unique_ptr<ToplevelBinding> (*bind)(WaylandConnection& connection, ToplevelBinding::Report report,
                                             std::string& error);
};

} // namespace kestrelbay
