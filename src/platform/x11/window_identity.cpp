#include "window_identity.h"

#include "client_pid.h"
#include "platform/desktop/process_name.h"
#include "platform/safe_text.h"
#include "property_reader.h"
#include "window_title.h"
#include "wm_class.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace kestrelbay {
namespace {

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

std::string lowercaseAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// _KDE_NET_WM_DESKTOP_FILE holds a file id, sometimes with its suffix or as a path.
std::string_view desktopFileId(std::string_view value) {
    if (const std::size_t slash = value.rfind('/'); slash != std::string_view::npos)
        value.remove_prefix(slash + 1);
    return withoutDesktopSuffix(value);
}

std::string hostName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

} // namespace

WindowIdentityResolver::WindowIdentityResolver(xcb_connection_t* connection, const X11Atoms& atoms,
                                               DesktopEntryIndex& entries, bool serverReportsPids)
    : connection_(connection), atoms_(atoms), entries_(entries), serverReportsPids_(serverReportsPids),
      hostName_(hostName()) {}

std::optional<RunningApplication> WindowIdentityResolver::resolve(xcb_window_t window) {
    constexpr std::uint32_t cap = maxTextBytes;
    // All six reads travel in one round trip.
    PropertyRequest gtkRequest(connection_, window, atoms_.gtkApplicationId, cap);
    PropertyRequest kdeRequest(connection_, window, atoms_.kdeDesktopFile, cap);
    PropertyRequest classRequest(connection_, window, XCB_ATOM_WM_CLASS, 2 * cap);
    PropertyRequest pidRequest(connection_, window, atoms_.wmPid, 8);
    PropertyRequest machineRequest(connection_, window, XCB_ATOM_WM_CLIENT_MACHINE, cap);
    ClientPidRequest serverPidRequest(connection_, window, serverReportsPids_);
    const PropertyValue gtk = gtkRequest.take();
    const PropertyValue kde = kdeRequest.take();
    const PropertyValue wmClassValue = classRequest.take();
    const PropertyValue pid = pidRequest.take();
    const PropertyValue machine = machineRequest.take();
    const std::optional<std::uint32_t> serverPid = serverPidRequest.take();
    if (gtk.windowGone || kde.windowGone || wmClassValue.windowGone || pid.windowGone || machine.windowGone)
        return std::nullopt;

    const auto machineText = machine.text(XCB_ATOM_STRING, atoms_.utf8String);
    const std::optional<std::string> host =
        machineText ? std::optional(safeText(*machineText, cap)) : std::nullopt;
    RunningApplication identity = name(gtk, kde, wmClassValue, pid, host);
    identity.processIdentifier =
        trustedClientPid(serverReportsPids_, serverPid, pid.single32(XCB_ATOM_CARDINAL), host, hostName_);
    return identity;
}

std::optional<std::string> WindowIdentityResolver::title(xcb_window_t window) {
    PropertyRequest netWmName(connection_, window, atoms_.wmName, maxTextBytes);
    PropertyRequest wmName(connection_, window, XCB_ATOM_WM_NAME, maxTextBytes);
    const PropertyValue utf8 = netWmName.take();
    return windowTitle(utf8, wmName.take(), atoms_.utf8String);
}

RunningApplication WindowIdentityResolver::name(const PropertyValue& gtk, const PropertyValue& kde,
                                                const PropertyValue& wmClassValue, const PropertyValue& pid,
                                                const std::optional<std::string>& machine) {
    std::optional<DesktopEntry> entry;
    if (auto gtkId = gtk.text(atoms_.utf8String, XCB_ATOM_STRING))
        entry = entries_.byId(safeText(*gtkId, maxTextBytes));
    if (!entry)
        if (auto kdeFile = kde.text(atoms_.utf8String, XCB_ATOM_STRING))
            entry = entries_.byId(desktopFileId(safeText(*kdeFile, maxTextBytes)));
    const std::optional<std::string> wmClassText = wmClassValue.text(XCB_ATOM_STRING, atoms_.utf8String);
    const std::optional<WmClass> wmClass = wmClassText ? parseWmClass(*wmClassText) : std::nullopt;
    if (!entry && wmClass)
        entry = entryForWmClass(wmClass->instance, wmClass->className);
    if (entry)
        return RunningApplication{entry->name, entry->id};

    RunningApplication identity;
    if (wmClass) {
        identity.localizedName = nonEmpty(wmClass->className);
        identity.bundleIdentifier = nonEmpty(wmClass->instance);
    }
    if (!identity.localizedName)
        if (const auto processId = pid.single32(XCB_ATOM_CARDINAL))
            identity.localizedName = localProcessName(*processId, machine);
    return identity;
}

std::optional<DesktopEntry> WindowIdentityResolver::entryForWmClass(const std::string& instance,
                                                                    const std::string& className) {
    std::vector<std::string> ids;
    for (std::string candidate : {instance, className, lowercaseAscii(instance), lowercaseAscii(className)})
        if (!candidate.empty() && std::find(ids.begin(), ids.end(), candidate) == ids.end())
            ids.push_back(std::move(candidate));
    for (const std::string& id : ids)
        if (auto entry = entries_.byId(id))
            return entry;
    for (const std::string& wmClass : {className, instance})
        if (auto entry = entries_.byStartupWmClass(wmClass))
            return entry;
    return std::nullopt;
}

std::optional<std::string>
WindowIdentityResolver::localProcessName(std::uint32_t pid, const std::optional<std::string>& machine) const {
    // A pid means something here only when the window's client runs on this host.
    if (machine && !machine->empty() && *machine != hostName_)
        return std::nullopt;
    return processName(pid);
}

} // namespace kestrelbay
