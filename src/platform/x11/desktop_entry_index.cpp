#include "desktop_entry_index.h"

#include "safe_text.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace kestrelbay {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ListFree {
    void operator()(GList* list) const noexcept { g_list_free_full(list, g_object_unref); }
};

constexpr std::string_view suffix = ".desktop";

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
    monitor_->handler = g_signal_connect(monitor_->monitor.get(), "changed", G_CALLBACK(&DesktopEntryIndex::onChanged), this);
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
        return std::nullopt;
    return entryOf(G_APP_INFO(info.get()));
}

std::optional<DesktopEntry> DesktopEntryIndex::byStartupWmClass(std::string_view wmClass) {
    if (wmClass.empty())
        return std::nullopt;
    if (stale_)
        rebuild();
    const auto found = idByWmClass_.find(std::string(wmClass));
    if (found == idByWmClass_.end())
        return std::nullopt;
    return byId(found->second);
}

void DesktopEntryIndex::rebuild() {
    idByWmClass_.clear();
    std::unique_ptr<GList, ListFree> all(g_app_info_get_all());
    for (GList* item = all.get(); item; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data))
            continue;
        auto* info = G_DESKTOP_APP_INFO(item->data);
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(info);
        if (!wmClass || !*wmClass)
            continue;
        // GIO lists entries in lookup order, so the first one claiming a class wins.
        if (auto entry = entryOf(G_APP_INFO(info)))
            idByWmClass_.emplace(wmClass, std::move(entry->id));
    }
    stale_ = false;
}

} // namespace kestrelbay
