#pragma once

#include <optional>
#include <string>

namespace kestrelbay {

// Why a folder is not one where this user's private files are safe (a folder
// of this user's that nobody else can write to, so nobody can swap a file
// placed there); nothing when it is one. A symbolic link is not such a folder.
std::optional<std::string> privateFolderProblem(const std::string& path);
// The same for a folder already opened as fd, named path in the message.
std::optional<std::string> privateFolderProblem(int fd, const std::string& path);

} // namespace kestrelbay
