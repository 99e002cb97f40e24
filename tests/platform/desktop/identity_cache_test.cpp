// The names a source keeps per window or app id: kept until the key is
// forgotten, the cache is full, or the installed desktop entries change.
#include "platform/desktop/identity_cache.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace kestrelbay {
namespace {

// Names every key after itself and after how many names it has given, so
// that a name given anew shows.
struct CountingResolver {
    int calls = 0;
    std::optional<RunningApplication> operator()(const std::string& key) {
        ++calls;
        return RunningApplication{key + " #" + std::to_string(calls), key};
    }
};

TEST(IdentityCache, NamesEachKeyOnceUntilItIsForgotten) {
    DesktopEntryIndex entries;
    IdentityCache<std::string> cache(entries);
    CountingResolver resolver;
    const auto get = [&](const std::string& key) { return cache.get(key, [&] { return resolver(key); }); };
    EXPECT_EQ(get("a")->localizedName, "a #1");
    EXPECT_EQ(get("b")->localizedName, "b #2");
    EXPECT_EQ(get("a")->localizedName, "a #1");
    EXPECT_EQ(cache.size(), 2u);
    cache.forget("a");
    EXPECT_EQ(get("a")->localizedName, "a #3");
    EXPECT_EQ(get("b")->localizedName, "b #2");
}

TEST(IdentityCache, KeepsNothingForWhatCannotBeNamed) {
    DesktopEntryIndex entries;
    IdentityCache<int> cache(entries);
    int calls = 0;
    const auto gone = [&] {
        ++calls;
        return std::optional<RunningApplication>();
    };
    EXPECT_EQ(cache.get(7, gone), std::nullopt);
    EXPECT_EQ(cache.get(7, gone), std::nullopt);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(IdentityCache, StartsOverWhenFull) {
    DesktopEntryIndex entries;
    IdentityCache<std::string> cache(entries, 2);
    CountingResolver resolver;
    const auto get = [&](const std::string& key) { return cache.get(key, [&] { return resolver(key); }); };
    get("a");
    get("b");
    EXPECT_EQ(get("b")->localizedName, "b #2");
    EXPECT_EQ(get("c")->localizedName, "c #3");
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(get("a")->localizedName, "a #4");
}

TEST(IdentityCache, ForgetsEverythingWhenTheEntriesChange) {
    DesktopEntryIndex entries;
    IdentityCache<std::string> cache(entries);
    CountingResolver resolver;
    const auto get = [&](const std::string& key) { return cache.get(key, [&] { return resolver(key); }); };
    get("a");
    get("b");
    // What GIO emits when an entry is installed or removed.
    GAppInfoMonitor* monitor = g_app_info_monitor_get();
    g_signal_emit_by_name(monitor, "changed");
    g_object_unref(monitor);
    EXPECT_EQ(get("a")->localizedName, "a #3");
    EXPECT_EQ(cache.size(), 1u);
}

} // namespace
} // namespace kestrelbay
