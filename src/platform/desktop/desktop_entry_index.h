#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrelbay {

// An application as its desktop entry describes it.
struct DesktopEntry {
    std::optional<std::string> name; // the entry's Name in the user's language
    std::string id;                  // the desktop-file id without ".desktop"
};

// A desktop-file name without its ".desktop" suffix, when it has one.
std::string_view withoutDesktopSuffix(std::string_view fileName);

// Desktop entries found through GIO. GIO finds an entry by its exact file id but has
// no lookup by StartupWMClass or by id in another case, so those maps are built here, once, and built again
// after GIO reports that the installed entries changed. The report arrives
// through the GLib main context of the thread that made the index.
//
// Our own entry is known even where it is not installed (run from the build
// folder, or installed under a prefix the desktop does not search): every
// lookup finds it as if it were, with our name and StartupWMClass, so that
// our windows are named alike on every desktop. An installed entry of our id
// takes its place whole, and an installed entry claiming one of its keys wins
// that key. Like any entry it names whichever window claims its id or class.
class DesktopEntryIndex {
  public:
    DesktopEntryIndex();
    DesktopEntryIndex(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;
    ~DesktopEntryIndex();

    // The entry whose file id is id + ".desktop".
    std::optional<DesktopEntry> byId(std::string_view id) const;
    // The entry whose file id equals id + ".desktop" when ASCII case is ignored.
    std::optional<DesktopEntry> byIdIgnoringCase(std::string_view id);
    // The entry whose StartupWMClass is wmClass.
    std::optional<DesktopEntry> byStartupWmClass(std::string_view wmClass);
    // The same, ignoring ASCII case (KWin lower-cases Xwayland classes).
    std::optional<DesktopEntry> byStartupWmClassIgnoringCase(std::string_view wmClass);
    // Counts GIO's change reports, so that users can drop what they derived.
    std::uint64_t generation() const { return generation_; }

  private:
    static void onChanged(void* monitor, void* self);
    void rebuild();

    struct MonitorHandle;
    std::unique_ptr<MonitorHandle> monitor_;
    std::unordered_map<std::string, std::string> idByWmClass_;
    std::unordered_map<std::string, std::string> idByLowerWmClass_;
    std::unordered_map<std::string, std::string> idByLowerId_;
    bool stale_ = true;
    std::uint64_t generation_ = 0;
};

} // namespace kestrelbay
