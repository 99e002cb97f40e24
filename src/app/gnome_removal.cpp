#include "app/gnome_removal.h"

#include "platform/gnome/extension_files.h"
#include "platform/gnome/extension_removal.h"
#include "platform/gnome/shell_extension.h"

namespace kestrelbay {

int removeGnomeExtension(std::ostream& out, std::ostream& errors) {
    const gnome::GnomeRemoval removal = gnome::removeFromUserGnome();
    for (const std::string& removed : removal.removed)
        out << "Kestrelbay: removed " << removed << '\n';
    if (removal.removed.empty() && removal.left.empty())
        out << "Kestrelbay: nothing to remove: no copy of Kestrelbay's GNOME Shell extension in "
            << gnome::userExtensionFolder().string() << ", and " << extensionUuid
            << " is not in GNOME's enabled-extensions\n";
    for (const std::string& note : removal.notes)
        out << "Kestrelbay: " << note << '\n';
    out << std::flush;
    for (const std::string& left : removal.left)
        errors << "Kestrelbay: " << left << '\n';
    errors << std::flush;
    return removal.left.empty() ? 0 : 1;
}

} // namespace kestrelbay
