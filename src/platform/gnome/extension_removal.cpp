#include "extension_removal.h"

#include "extension_files.h"
#include "shell_extension.h"
#include "shell_settings.h"

#include <memory>

namespace kestrelbay::gnome {

GnomeRemoval removeFromUserGnome() {
    UserCopyRemoval copy = removeUserCopy();
    GnomeRemoval outcome{std::move(copy.removed), std::move(copy.left), {}};
    std::string error;
    // Without GNOME's settings schema there is no list our uuid could be in.
    if (std::unique_ptr<ShellSettings> settings = ShellSettings::open(error)) {
        if (settings->removeEnabled(extensionUuid))
            outcome.removed.push_back(std::string(extensionUuid) + " from GNOME's enabled-extensions");
        // GNOME itself puts an extension there when the user turns it off;
        // it is the user's entry, and harmless once the extension is gone.
        if (settings->listedDisabled(extensionUuid))
            outcome.notes.push_back(
                std::string(extensionUuid) +
                " stays in GNOME's disabled-extensions, where GNOME put it when the extension "
                "was turned off");
    } else {
        outcome.notes.push_back("GNOME's settings (org.gnome.shell) are not installed here, so no list of "
                                "enabled extensions can name " +
                                std::string(extensionUuid));
    }
    return outcome;
}

} // namespace kestrelbay::gnome
