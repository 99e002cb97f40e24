#include "platform/win32/win32_file_writer.h"

#include "platform/win32/system_message.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <iterator>

namespace kestrelbay {
namespace {

// Closes the handle and, unless kept, deletes the temporary file, so that
// no failure leaves one behind.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        close();
        if (!path.empty() && !kept)
            DeleteFileW(path.c_str());
    }
    bool close() {
        if (handle == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = CloseHandle(handle) != 0;
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }

    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;
    bool kept = false;
};

std::string lastError() {
    return systemMessage(GetLastError());
}

// A name of our own beside the target: the same folder keeps the final
// rename on one volume, where it cannot be left half done. Short, so that
// a target as long as Windows allows still has room for it beside it; the
// process and a count make it unique to this write.
bool createBeside(const std::filesystem::path& target, TemporaryFile& file) {
    static std::atomic<unsigned> writes{0};
    wchar_t prefix[32] = {};
    std::swprintf(prefix, std::size(prefix), L"~kb%lx-", static_cast<unsigned long>(GetCurrentProcessId()));
    const std::filesystem::path folder = target.parent_path();
    for (unsigned tries = 0; tries < 100; ++tries) {
        wchar_t name[64] = {};
        std::swprintf(name, std::size(name), L"%ls%x.tmp", prefix, writes.fetch_add(1));
        std::wstring candidate = (folder / name).native();
        file.handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.handle != INVALID_HANDLE_VALUE) {
            file.path = std::move(candidate);
            return true;
        }
        // One left by an earlier process of the same id: the next count.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

} // namespace

// ERROR_DIRECTORY_NOT_SUPPORTED, which Debian 12's mingw-w64 headers lack.
constexpr DWORD directoryNotSupported = 336;

std::optional<std::string> Win32FileWriter::writeAtomically(const std::filesystem::path& path,
                                                            std::string_view bytes) {
    // Windows' own words for a target that is a folder; the rename would
    // otherwise say only "Access is denied".
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return systemMessage(directoryNotSupported);

    TemporaryFile file;
    if (!createBeside(path, file))
        return lastError();
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file.handle, bytes.data(), chunk, &written, nullptr))
            return lastError();
        if (written == 0)
            return systemMessage(ERROR_DISK_FULL);
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file.handle) || !file.close())
        return lastError();
    // MoveFileExW rather than ReplaceFileW: an export is a new document, so
    // the folder's inherited permissions are the right ones for it, and one
    // rename has no half-done state, where ReplaceFileW's backup steps have
    // several. A read-only or locked target makes the rename fail and stays
    // as it was.
    if (!MoveFileExW(file.path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastError();
    file.kept = true;
    return std::nullopt;
}

} // namespace kestrelbay
