#pragma once

#include <string_view>

namespace kestrelbay {

// Whether Windows would run the file as a program when asked to open it,
// judged by its extension: those in `pathExt` (the PATHEXT variable, ';'
// between them) and those the shell runs whatever PATHEXT says (.exe .bat
// .lnk .url .ps1 .reg and the like). Case does not matter, nor the dots and
// spaces Windows drops from the end of a name. `fileName` is UTF-8.
bool isRunnableFile(std::string_view fileName, std::string_view pathExt);

} // namespace kestrelbay
