#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrelbay::gnome {

// GNOME Shell's own settings (org.gnome.shell) through GSettings: the keys
// the Shell itself watches, so a change is seen at the next login (and at
// once by a running Shell that has the extension loaded already).
class ShellSettings {
  public:
    // Nothing, and why in error, when the schema is not installed.
    static std::unique_ptr<ShellSettings> open(std::string& error);
    ~ShellSettings();
    ShellSettings(const ShellSettings&) = delete;
    ShellSettings& operator=(const ShellSettings&) = delete;

    bool listedEnabled(const std::string& uuid) const;
    // In disabled-extensions: the user turned it off.
    bool listedDisabled(const std::string& uuid) const;
    // disable-user-extensions: every user extension is kept off.
    bool userExtensionsOff() const;
    // Adds uuid to enabled-extensions and writes it out at once.
    void addEnabled(const std::string& uuid);
    // Takes uuid out of enabled-extensions, every other entry kept in its
    // order, and writes it out at once; false when it was not listed.
    bool removeEnabled(const std::string& uuid);

  private:
    ShellSettings() = default;
    bool lists(const char* key, const std::string& uuid) const;
    std::vector<std::string> strings(const char* key) const;
    void setStrings(const char* key, const std::vector<std::string>& values);

    void* settings_ = nullptr; // a GSettings*
    bool hasDisabledList_ = false;
    bool hasUserExtensionsOff_ = false;
};

} // namespace kestrelbay::gnome
