#pragma once

#include "property_reader.h"

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace kestrelbay {

// A window's title from its _NET_WM_NAME (UTF-8) or, failing that, its
// WM_NAME (Latin-1 STRING, or UTF8_STRING as some clients write it),
// cleaned and capped. Nothing when neither holds text.
std::optional<std::string> windowTitle(const PropertyValue& netWmName, const PropertyValue& wmName,
                                       xcb_atom_t utf8String);

} // namespace kestrelbay
