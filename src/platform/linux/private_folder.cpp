#include "private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrelbay {

std::optional<std::string> privateFolderProblem(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return path + ": " + std::strerror(errno);
    std::optional<std::string> problem = privateFolderProblem(fd, path);
    close(fd);
    return problem;
}

std::optional<std::string> privateFolderProblem(int fd, const std::string& path) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return path + " is not a folder";
    if (info.st_uid != geteuid())
        return path + " belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return path + " can be written to by other users";
    return std::nullopt;
}

} // namespace kestrelbay
