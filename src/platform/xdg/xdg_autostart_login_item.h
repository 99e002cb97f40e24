#pragma once

#include "build_info.h"
#include "platform/login_item_service.h"

#include <QString>

#include <optional>
#include <string>

namespace kestrelbay {

// Launch at Login as an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<app id>.desktop, which desktop sessions start
// when the user logs in.
//
// Enabled: the entry is ours (it carries our marker or starts our
// executable), is not Hidden, and the program it starts exists. An entry
// the user switched off in the session's settings
// (X-GNOME-Autostart-enabled=false) is registered but waits for the user,
// as "requires approval" does. No entry, someone else's, or a Hidden one:
// not registered. The program cannot be located: not found.
class XdgAutostartLoginItem final : public LoginItemService {
  public:
    // executablePath is what the entry starts: the running binary.
    explicit XdgAutostartLoginItem(QString executablePath, QString appId = QLatin1String(applicationId));

    LoginItemStatus status() const override;
    std::optional<std::string> registerItem() override;
    std::optional<std::string> unregisterItem() override;

    // Read from the environment on every call, as the session would.
    QString autostartFolder() const;
    QString entryPath() const;

  private:
    QString executablePath_;
    QString appId_;
};

} // namespace kestrelbay
