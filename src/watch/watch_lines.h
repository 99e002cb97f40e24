#pragma once

#include "watch_event.h"

#include <string>

namespace kestrelbay {

// The watch's line for a person, without its line feed:
//   19:31:02.123 "Text Editor" * id=org.example.Editor pid=4242 exe=/usr/bin/editor cmd="editor a.txt"
//   title=a.txt
// The time, the name ("Unknown" when the desktop gave none), the quick-switch
// mark, then key=value for each value known. A value holding a blank, a quote,
// a backslash or nothing is quoted; whatever the texts hold, the line stays one line.
std::string textLine(const WatchEvent& event);

// The same as one JSON object on one line, for scripts; absent values are left out:
//   {"time":"2026-12-15T19:31:02.123+00:00","name":"Text Editor","id":"org.example.Editor",
//    "quickSwitch":true,"pid":4242,"executable":"/usr/bin/editor","commandLine":["editor","a.txt"],
//    "title":"a.txt"}
std::string jsonLine(const WatchEvent& event);

} // namespace kestrelbay
