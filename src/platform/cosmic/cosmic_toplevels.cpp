#include "cosmic_toplevels.h"

#include "cosmic-toplevel-info-interop-v1-client-protocol.h"
#include "cosmic-toplevel-management-interop-v1-client-protocol.h"
#include "cosmic_toplevel_tracker.h"
#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "platform/wayland/wayland_connection.h"

#include <wayland-client.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace kestrelbay {
namespace {

// The cosmic handle comes from the ext handle since version 2; version 3
// only adds events we do not need.
constexpr std::uint32_t minInfoVersion = 2;
constexpr std::uint32_t maxInfoVersion = 3;
// activate and the capabilities event are there from version 1.
constexpr std::uint32_t managerVersion = 1;

template <typename Proxy> std::uint32_t idOf(Proxy* proxy) {
    return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(proxy));
}

// The list and the info bound on a connection, with an ext and a cosmic
// handle per toplevel, and the manager and seat for activate requests.
class CosmicBinding final : public ToplevelBinding {
  public:
    CosmicBinding(WaylandConnection& connection, Report report)
        : connection_(connection), startFrom_(std::move(report.startFrom)),
          tracker_(std::move(report.name), std::move(report.deliver)) {}
    ~CosmicBinding() override;

    void bind(const WaylandConnection::Global& list, const WaylandConnection::Global& info);

    bool watching(std::string& error) const override;
    const ToplevelTable& toplevels() const override { return tracker_.toplevels(); }
    bool canRaise() const override { return manager_ && canActivate_ && seat_; }
    bool activate(Handle handle) override;

  private:
    // The protocols' listeners, which reach into the state here.
    struct Callbacks;
    struct Handles {
        ext_foreign_toplevel_handle_v1* ext = nullptr;
        zcosmic_toplevel_handle_v1* cosmic = nullptr;
    };

    void add(ext_foreign_toplevel_handle_v1* handle);
    void forget(ext_foreign_toplevel_handle_v1* handle);
    // Tells where the tracker starts from once every toplevel listed after
    // the bind has had its state.
    void startOnceDescribed();

    WaylandConnection& connection_;
    StartFrom startFrom_;
    ext_foreign_toplevel_list_v1* list_ = nullptr;
    zcosmic_toplevel_info_v1* info_ = nullptr;
    zcosmic_toplevel_manager_v1* manager_ = nullptr; // none when not offered
    bool canActivate_ = false;                       // the manager lists the activate capability
    wl_seat* seat_ = nullptr;                        // for activate requests
    bool finished_ = false;
    bool listed_ = false; // the list's burst after the bind is over
    bool stateSeen_ = false;
    bool batchEnded_ = false; // an info `done` has arrived after a state
    bool started_ = false;
    std::unordered_map<std::uint32_t, Handles> handles_;       // by the ext handle's id
    std::unordered_map<std::uint32_t, std::uint32_t> extIdOf_; // by the cosmic handle's id
    CosmicToplevelTracker tracker_;
};

struct CosmicBinding::Callbacks {
    static CosmicBinding& self(void* data) { return *static_cast<CosmicBinding*>(data); }

    // ext_foreign_toplevel_list_v1
    static void toplevel(void* data, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* handle) {
        self(data).add(handle);
    }
    static void listFinished(void* data, ext_foreign_toplevel_list_v1*) { self(data).finished_ = true; }

    // ext_foreign_toplevel_handle_v1
    static void closed(void* data, ext_foreign_toplevel_handle_v1* handle) {
        self(data).forget(handle);
        self(data).startOnceDescribed();
    }
    static void done(void* data, ext_foreign_toplevel_handle_v1* handle) {
        self(data).tracker_.done(idOf(handle));
        self(data).startOnceDescribed();
    }
    static void title(void* data, ext_foreign_toplevel_handle_v1* handle, const char* text) {
        self(data).tracker_.title(idOf(handle), text ? text : "");
    }
    static void appId(void* data, ext_foreign_toplevel_handle_v1* handle, const char* text) {
        self(data).tracker_.appId(idOf(handle), text ? text : "");
    }
    static void identifier(void*, ext_foreign_toplevel_handle_v1*, const char*) {}

    // zcosmic_toplevel_info_v1
    static void cosmicToplevel(void*, zcosmic_toplevel_info_v1*, zcosmic_toplevel_handle_v1* handle) {
        // Only sent to version 1 clients; a handle we did not ask for is given back.
        zcosmic_toplevel_handle_v1_destroy(handle);
    }
    static void infoFinished(void* data, zcosmic_toplevel_info_v1*) { self(data).finished_ = true; }
    static void batchDone(void* data, zcosmic_toplevel_info_v1*) {
        // A batch that closed before any state came may be one the
        // compositor began before we asked: it says nothing of our windows.
        self(data).batchEnded_ = self(data).batchEnded_ || self(data).stateSeen_;
        self(data).tracker_.batchDone();
        self(data).startOnceDescribed();
    }

    // zcosmic_toplevel_handle_v1: only the state is read; the title and app id
    // of version 1 handles come from the ext handle instead.
    static void state(void* data, zcosmic_toplevel_handle_v1* handle, wl_array* states) {
        CosmicBinding& binding = self(data);
        binding.stateSeen_ = true;
        const auto ext = binding.extIdOf_.find(idOf(handle));
        if (ext == binding.extIdOf_.end())
            return;
        binding.tracker_.state(ext->second, arrayHolds(states, ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED),
                               arrayHolds(states, ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED));
    }
    static void ignore(void*, zcosmic_toplevel_handle_v1*) {}
    static void ignoreText(void*, zcosmic_toplevel_handle_v1*, const char*) {}
    static void ignoreOutput(void*, zcosmic_toplevel_handle_v1*, wl_output*) {}
    static void ignoreObject(void*, zcosmic_toplevel_handle_v1*, void*) {}
    static void ignoreGeometry(void*, zcosmic_toplevel_handle_v1*, wl_output*, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t) {}

    // zcosmic_toplevel_manager_v1: sent after the bind, and again when they change.
    static void capabilities(void* data, zcosmic_toplevel_manager_v1*, wl_array* capabilities) {
        self(data).canActivate_ = arrayHolds(capabilities, ZCOSMIC_TOPLEVEL_MANAGER_V1_CAPABILITY_ACTIVATE);
    }

    // Answered right behind the list's description of every open toplevel.
    static void listed(void* data, wl_callback* callback, std::uint32_t) {
        wl_callback_destroy(callback);
        self(data).listed_ = true;
        self(data).startOnceDescribed();
    }

    static constexpr ext_foreign_toplevel_list_v1_listener listListener{toplevel, listFinished};
    static constexpr ext_foreign_toplevel_handle_v1_listener extHandleListener{closed, done, title, appId,
                                                                               identifier};
    static constexpr zcosmic_toplevel_info_v1_listener infoListener{cosmicToplevel, infoFinished, batchDone};
    static constexpr zcosmic_toplevel_handle_v1_listener cosmicHandleListener{
        ignore,       ignore,       ignoreText, ignoreText,     ignoreOutput, ignoreOutput,
        ignoreObject, ignoreObject, state,      ignoreGeometry, ignoreObject, ignoreObject};
    static constexpr zcosmic_toplevel_manager_v1_listener managerListener{capabilities};
    static constexpr wl_callback_listener listedListener{listed};
};

void CosmicBinding::bind(const WaylandConnection::Global& list, const WaylandConnection::Global& info) {
    // The info first: each toplevel the list reports asks it for its state.
    info_ = static_cast<zcosmic_toplevel_info_v1*>(
        connection_.bind(info, &zcosmic_toplevel_info_v1_interface, std::min(info.version, maxInfoVersion)));
    zcosmic_toplevel_info_v1_add_listener(info_, &Callbacks::infoListener, this);
    list_ = static_cast<ext_foreign_toplevel_list_v1*>(
        connection_.bind(list, &ext_foreign_toplevel_list_v1_interface, 1));
    ext_foreign_toplevel_list_v1_add_listener(list_, &Callbacks::listListener, this);
    // The list describes every open toplevel right after the bind, before
    // this sync's answer; the states follow once the compositor has the
    // requests for them.
    wl_callback_add_listener(wl_display_sync(connection_.display()), &Callbacks::listedListener, this);
    // What brings our own windows forward, when offered; its capabilities
    // come with the first roundtrip. The seat's events are none of our business.
    if (const WaylandConnection::Global* manager =
            connection_.find(zcosmic_toplevel_manager_v1_interface.name)) {
        manager_ = static_cast<zcosmic_toplevel_manager_v1*>(
            connection_.bind(*manager, &zcosmic_toplevel_manager_v1_interface, managerVersion));
        zcosmic_toplevel_manager_v1_add_listener(manager_, &Callbacks::managerListener, this);
    }
    if (const WaylandConnection::Global* seat = connection_.find(wl_seat_interface.name))
        seat_ = static_cast<wl_seat*>(connection_.bind(*seat, &wl_seat_interface, 1));
}

CosmicBinding::~CosmicBinding() {
    if (manager_)
        zcosmic_toplevel_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    // The extension's handles go before the handles they extend.
    for (const auto& [id, handles] : handles_)
        zcosmic_toplevel_handle_v1_destroy(handles.cosmic);
    for (const auto& [id, handles] : handles_)
        ext_foreign_toplevel_handle_v1_destroy(handles.ext);
    if (info_)
        zcosmic_toplevel_info_v1_destroy(info_);
    if (list_)
        ext_foreign_toplevel_list_v1_destroy(list_);
}

bool CosmicBinding::watching(std::string& error) const {
    if (finished_)
        error = "the compositor stopped reporting its windows";
    return !finished_;
}

bool CosmicBinding::activate(Handle handle) {
    const auto found = handles_.find(handle);
    if (!canRaise() || found == handles_.end())
        return false;
    // libwayland sends from any thread; the reader thread only reads.
    zcosmic_toplevel_manager_v1_activate(manager_, found->second.cosmic, seat_);
    wl_display_flush(connection_.display());
    return true;
}

void CosmicBinding::add(ext_foreign_toplevel_handle_v1* handle) {
    ext_foreign_toplevel_handle_v1_add_listener(handle, &Callbacks::extHandleListener, this);
    zcosmic_toplevel_handle_v1* cosmic = zcosmic_toplevel_info_v1_get_cosmic_toplevel(info_, handle);
    zcosmic_toplevel_handle_v1_add_listener(cosmic, &Callbacks::cosmicHandleListener, this);
    handles_.insert_or_assign(idOf(handle), Handles{handle, cosmic});
    extIdOf_.insert_or_assign(idOf(cosmic), idOf(handle));
    tracker_.created(idOf(handle));
}

void CosmicBinding::forget(ext_foreign_toplevel_handle_v1* handle) {
    const std::uint32_t id = idOf(handle);
    tracker_.closed(id);
    if (const auto found = handles_.find(id); found != handles_.end()) {
        extIdOf_.erase(idOf(found->second.cosmic));
        zcosmic_toplevel_handle_v1_destroy(found->second.cosmic);
        handles_.erase(found);
    }
    ext_foreign_toplevel_handle_v1_destroy(handle);
}

void CosmicBinding::startOnceDescribed() {
    if (started_ || !listed_ || !(batchEnded_ || tracker_.statesKnown()))
        return;
    started_ = true;
    startFrom_(tracker_.startupComplete());
}

bool isOffered(const WaylandConnection& connection) {
    return connection.find(ext_foreign_toplevel_list_v1_interface.name) &&
           connection.find(zcosmic_toplevel_info_v1_interface.name);
}

std::unique_ptr<ToplevelBinding> bind(WaylandConnection& connection, ToplevelBinding::Report report,
                                      std::string& error) {
    const WaylandConnection::Global* list = connection.find(ext_foreign_toplevel_list_v1_interface.name);
    const WaylandConnection::Global* info = connection.find(zcosmic_toplevel_info_v1_interface.name);
    if (!list || !info) {
        error = std::string("the compositor does not offer ") + cosmicToplevels.name;
        return nullptr;
    }
    if (info->version < minInfoVersion) {
        error = "the compositor offers zcosmic_toplevel_info_v1 version " + std::to_string(info->version) +
                " only; version 2 or later is needed";
        return nullptr;
    }
    auto binding = std::make_unique<CosmicBinding>(connection, std::move(report));
    binding->bind(*list, *info);
    return binding;
}

} // namespace

const ToplevelProtocol cosmicToplevels{
    "COSMIC's toplevel info (ext_foreign_toplevel_list_v1 with zcosmic_toplevel_info_v1)", isOffered, bind};

} // namespace kestrelbay
