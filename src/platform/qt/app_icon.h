#pragma once

#include <QIcon>

namespace kestrelbay {

// Kestrelbay's binoculars, rendered from the SVG in the resources at the
// sizes panels and dialogs ask for, so no image plugin is needed at run time.
QIcon applicationIcon();

} // namespace kestrelbay
