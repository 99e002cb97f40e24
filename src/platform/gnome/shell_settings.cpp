#include "shell_settings.h"

#include <gio/gio.h>

#include <algorithm>
#include <string_view>

namespace kestrelbay::gnome {
namespace {

constexpr char shellSchema[] = "org.gnome.shell";
constexpr char enabledKey[] = "enabled-extensions";
constexpr char disabledKey[] = "disabled-extensions";
constexpr char userExtensionsOffKey[] = "disable-user-extensions";

struct SchemaDeleter {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};

} // namespace

std::unique_ptr<ShellSettings> ShellSettings::open(std::string& error) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    std::unique_ptr<GSettingsSchema, SchemaDeleter> schema(
        source ? g_settings_schema_source_lookup(source, shellSchema, TRUE) : nullptr);
    if (!schema || !g_settings_schema_has_key(schema.get(), enabledKey)) {
        error = "the GSettings schema org.gnome.shell (with enabled-extensions) is not installed";
        return nullptr;
    }
    std::unique_ptr<ShellSettings> settings(new ShellSettings);
    settings->hasDisabledList_ = g_settings_schema_has_key(schema.get(), disabledKey);
    settings->hasUserExtensionsOff_ = g_settings_schema_has_key(schema.get(), userExtensionsOffKey);
    settings->settings_ = g_settings_new_full(schema.get(), nullptr, nullptr);
    return settings;
}

ShellSettings::~ShellSettings() {
    if (settings_)
        g_object_unref(settings_);
}

bool ShellSettings::listedEnabled(const std::string& uuid) const {
    return lists(enabledKey, uuid);
}

bool ShellSettings::listedDisabled(const std::string& uuid) const {
    return hasDisabledList_ && lists(disabledKey, uuid);
}

bool ShellSettings::userExtensionsOff() const {
    return hasUserExtensionsOff_ &&
           g_settings_get_boolean(static_cast<GSettings*>(settings_), userExtensionsOffKey);
}

void ShellSettings::addEnabled(const std::string& uuid) {
    if (lists(enabledKey, uuid))
        return;
    std::vector<std::string> values = strings(enabledKey);
    values.push_back(uuid);
    setStrings(enabledKey, values);
}

bool ShellSettings::removeEnabled(const std::string& uuid) {
    std::vector<std::string> values = strings(enabledKey);
    const auto kept = std::remove(values.begin(), values.end(), uuid);
    if (kept == values.end())
        return false;
    values.erase(kept, values.end());
    setStrings(enabledKey, values);
    return true;
}

void ShellSettings::setStrings(const char* key, const std::vector<std::string>& values) {
    std::vector<const char*> pointers;
    for (const std::string& value : values)
        pointers.push_back(value.c_str());
    pointers.push_back(nullptr);
    g_settings_set_strv(static_cast<GSettings*>(settings_), key, pointers.data());
    // Kestrelbay may exit right after; the write must not wait for a main loop.
    g_settings_sync();
}

bool ShellSettings::lists(const char* key, const std::string& uuid) const {
    const std::vector<std::string> values = strings(key);
    return std::find(values.begin(), values.end(), uuid) != values.end();
}

std::vector<std::string> ShellSettings::strings(const char* key) const {
    gchar** values = g_settings_get_strv(static_cast<GSettings*>(settings_), key);
    std::vector<std::string> result;
    for (gchar** value = values; value && *value; ++value)
        result.emplace_back(*value);
    g_strfreev(values);
    return result;
}

} // namespace kestrelbay::gnome
