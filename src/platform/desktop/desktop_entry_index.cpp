#include "desktop_entry_index.h"

#include "build_info.h"
#include "platform/safe_text.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace kestrelbay {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ListFree {
    void operator()(GList* list) const noexcept { g_list_free_full(list, g_object_unref); }
};

constexpr std::string_view suffix = ".desktop";

std::string lowercaseAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<std::string> lookUp(const std::unordered_map<std::string, std::string>& map,
                                  const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

// A file id is a plain file name; anything else did not come from an entry.
bool plausibleId(std::string_view id) {
    return !id.empty() && id.size() < 256 && id.front() != '.' && id.find('/') == std::string_view::npos;
}

std::optional<DesktopEntry> entryOf(GAppInfo* info) {
    const char* fileId = g_app_info_get_id(info);
    if (!fileId)
        return std::nullopt;
    DesktopEntry entry{std::nullopt, safeText(withoutDesktopSuffix(fileId), maxTextBytes)};
    if (const char* name = g_app_info_get_name(info); name && *name)
        entry.name = safeText(name, maxTextBytes);
    return entry;
}

// What data/com.kestrelbay.Kestrelbay.desktop says, for where it is not installed.
DesktopEntry ownEntry() {
    return DesktopEntry{applicationName, applicationId};
}
// The class Qt gives our X11 windows: its application name.
constexpr std::string_view ownStartupWmClass = applicationName;

} // namespace

std::string_view withoutDesktopSuffix(std::string_view fileName) {
    if (fileName.size() > suffix.size() && fileName.ends_with(suffix))
        fileName.remove_suffix(suffix.size());
    return fileName;
}

struct DesktopEntryIndex::MonitorHandle {
    GObjectPtr<GAppInfoMonitor> monitor{g_app_info_monitor_get()};
    gulong handler = 0;
    ~MonitorHandle() {
        if (handler)
            g_signal_handler_disconnect(monitor.get(), handler);
    }
};

DesktopEntryIndex::DesktopEntryIndex() : monitor_(std::make_unique<MonitorHandle>()) {
    monitor_->handler =
        g_signal_connect(monitor_->monitor.get(), "changed", G_CALLBACK(&DesktopEntryIndex::onChanged), this);
}

DesktopEntryIndex::~DesktopEntryIndex() = default;

void DesktopEntryIndex::onChanged(void*, void* self) {
    auto* index = static_cast<DesktopEntryIndex*>(self);
    index->stale_ = true;
    ++index->generation_;
}

std::optional<DesktopEntry> DesktopEntryIndex::byId(std::string_view id) const {
    if (!plausibleId(id))
        return std::nullopt;
    const std::string fileId = std::string(id) + std::string(suffix);
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(fileId.c_str()));
    if (!info)
        return id == applicationId ? std::optional(ownEntry()) : std::nullopt;
    return entryOf(G_APP_INFO(info.get()));
}

std::optional<DesktopEntry> DesktopEntryIndex::byIdIgnoringCase(std::string_view id) {
    if (!plausibleId(id))
        return std::nullopt;
    if (stale_)
        rebuild();
    const std::optional<std::string> found = lookUp(idByLowerId_, lowercaseAscii(id));
    return found ? byId(*found) : std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryIndex::byStartupWmClass(std::string_view wmClass) {
    if (wmClass.empty())
        return std::nullopt;
    if (stale_)
        rebuild();
    const std::optional<std::string> found = lookUp(idByWmClass_, std::string(wmClass));
    return found ? byId(*found) : std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryIndex::byStartupWmClassIgnoringCase(std::string_view wmClass) {
    if (wmClass.empty())
        return std::nullopt;
    if (stale_)
        rebuild();
    const std::optional<std::string> found = lookUp(idByLowerWmClass_, lowercaseAscii(wmClass));
    return found ? byId(*found) : std::nullopt;
}

void DesktopEntryIndex::rebuild() {
    idByWmClass_.clear();
    idByLowerWmClass_.clear();
    idByLowerId_.clear();
    std::unique_ptr<GList, ListFree> all(g_app_info_get_all());
    bool ownInstalled = false;
    // GIO lists entries in lookup order, so the first one claiming a key wins.
    for (GList* item = all.get(); item; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data))
            continue;
        auto* info = G_DESKTOP_APP_INFO(item->data);
        std::optional<DesktopEntry> entry = entryOf(G_APP_INFO(info));
        if (!entry)
            continue;
        ownInstalled = ownInstalled || entry->id == applicationId;
        idByLowerId_.emplace(lowercaseAscii(entry->id), entry->id);
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(info);
        if (!wmClass || !*wmClass)
            continue;
        idByWmClass_.emplace(wmClass, entry->id);
        idByLowerWmClass_.emplace(lowercaseAscii(wmClass), entry->id);
    }
    // Last, so that no installed entry loses a key to it.
    if (!ownInstalled) {
        idByLowerId_.emplace(lowercaseAscii(applicationId), applicationId);
        idByWmClass_.emplace(ownStartupWmClass, applicationId);
        idByLowerWmClass_.emplace(lowercaseAscii(ownStartupWmClass), applicationId);
    }
    stale_ = false;
}

} // namespace kestrelbay
