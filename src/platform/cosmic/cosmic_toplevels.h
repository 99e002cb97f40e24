#pragma once

#include "platform/wayland/toplevel_protocol.h"

namespace kestrelbay {

// COSMIC's toplevels (cosmic-comp offers no wlr-foreign-toplevel-management):
// the toplevels and their app ids come from ext-foreign-toplevel-list, and
// whether one is activated from COSMIC's own toplevel info (version 2 or
// later), whose handle for a toplevel is asked for with the ext handle; a
// CosmicToplevelTracker reads them. Where cosmic-comp also offers us its
// toplevel management (what its panel and dock bring windows forward with)
// and a seat, our own windows come forward with its activate request.
extern const ToplevelProtocol cosmicToplevels;

} // namespace kestrelbay
