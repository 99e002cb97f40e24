#include "platform/win32/win32_process_reader.h"

#include "platform/safe_text.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/process_arguments.h"
#include "platform/win32/process_queries.h"
#include "platform/win32/system_function.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <shellapi.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace kestrelbay {
namespace {

// NtQueryInformationProcess's class for the command line (Windows 8.1 on),
// which needs no more than PROCESS_QUERY_LIMITED_INFORMATION.
constexpr ULONG processCommandLineInformation = 60;
constexpr LONG statusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr LONG statusBufferTooSmall = static_cast<LONG>(0xC0000023);
// A command line holds at most 32767 units; with its header this is ample.
constexpr ULONG maxCommandLineBytes = 70 * 1024;

using QueryInformationProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// UNICODE_STRING's layout, which the answer starts with.
struct CountedText {
    USHORT length; // in bytes
    USHORT maximumLength;
    PWSTR buffer;
};

// The token user's SID of a process; empty when the token cannot be read,
// which is how another user's process usually answers.
std::vector<std::byte> userOf(HANDLE process) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &opened))
        return {};
    const OwnedHandle token(opened);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0 || size > 4096)
        return {};
    // TOKEN_USER holds a pointer: the buffer is aligned for one.
    std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid))
        return {};
    std::vector<std::byte> copy(GetLengthSid(sid));
    std::memcpy(copy.data(), sid, copy.size());
    return copy;
}

QueryInformationProcess queryInformationProcess() {
    static const auto query =
        systemFunction<QueryInformationProcess>(L"ntdll.dll", "NtQueryInformationProcess");
    return query;
}

// The command line as Windows 8.1 and later hand it to anyone who may query the process.
std::optional<std::wstring> commandLineOf(HANDLE process) {
    const QueryInformationProcess query = queryInformationProcess();
    if (!query)
        return std::nullopt;
    ULONG size = 4096;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
        ULONG needed = 0;
        const LONG status = query(process, processCommandLineInformation, buffer.data(), size, &needed);
        if ((status == statusInfoLengthMismatch || status == statusBufferTooSmall) && needed > size &&
            needed <= maxCommandLineBytes) {
            size = needed;
            continue;
        }
        if (status < 0)
            return std::nullopt;
        // The text follows the header inside our buffer; anything else is not trusted.
        CountedText text{};
        std::memcpy(&text, buffer.data(), sizeof text);
        if (text.length == 0)
            return std::wstring();
        const auto start = reinterpret_cast<std::uintptr_t>(text.buffer);
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
        if (start < begin + sizeof text || start > begin + size || text.length > begin + size - start)
            return std::nullopt;
        return std::wstring(text.buffer, text.length / sizeof(wchar_t));
    }
    return std::nullopt;
}

bool readMemory(HANDLE process, const void* address, void* into, std::size_t bytes) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, address, into, bytes, &read) && read == bytes;
}

// Where Windows keeps the command line in the process's own memory: its
// parameters block, found through its PEB. Wine (10) answers the class above
// with STATUS_INVALID_INFO_CLASS, and this is how it is read there. Reading
// another process's memory needs more rights, so the process is opened once
// more; the creation time says it is still the one checked.
std::optional<std::wstring> commandLineInMemory(DWORD processId, std::uint64_t created) {
    const QueryInformationProcess query = queryInformationProcess();
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!query || !process || processCreationTime(process.get()) != created)
        return std::nullopt;
    PROCESS_BASIC_INFORMATION basic{};
    ULONG length = 0;
    if (query(process.get(), ProcessBasicInformation, &basic, sizeof basic, &length) < 0 ||
        !basic.PebBaseAddress)
        return std::nullopt;
    const auto* peb = reinterpret_cast<const std::byte*>(basic.PebBaseAddress);
    const std::byte* parameters = nullptr;
    UNICODE_STRING line{};
    if (!readMemory(process.get(), peb + offsetof(PEB, ProcessParameters), &parameters, sizeof parameters) ||
        !parameters ||
        !readMemory(process.get(), parameters + offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine), &line,
                    sizeof line))
        return std::nullopt;
    std::wstring text(line.Length / sizeof(wchar_t), L'\0');
    if (!text.empty() && !readMemory(process.get(), line.Buffer, text.data(), text.size() * sizeof(wchar_t)))
        return std::nullopt;
    return text;
}

// Split as the C runtime and CommandLineToArgvW split it, which is how
// nearly every program reads its own.
std::vector<std::string> argumentsOf(const std::wstring& commandLine) {
    // An empty line would give our own program's path.
    if (commandLine.find_first_not_of(L" \t") == std::wstring::npos)
        return {};
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(commandLine.c_str(), &count);
    if (!split)
        return {};
    std::vector<std::u16string_view> arguments;
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(reinterpret_cast<const char16_t*>(split[i]));
    std::vector<std::string> cleaned = processArguments(arguments);
    LocalFree(split);
    return cleaned;
}

} // namespace

Win32ProcessReader::Win32ProcessReader() : user_(userOf(GetCurrentProcess())) {}

std::optional<ProcessDetails> Win32ProcessReader::inspect(std::int64_t pid) const {
    if (pid <= 0 || pid > std::numeric_limits<DWORD>::max() || user_.empty())
        return std::nullopt;
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (!process || !processRuns(process.get()))
        return std::nullopt;
    std::vector<std::byte> user = userOf(process.get());
    if (user.empty() || !EqualSid(user.data(), const_cast<std::byte*>(user_.data())))
        return std::nullopt;

    ProcessDetails details;
    if (const std::optional<std::wstring> path = processImagePath(process.get()))
        details.executable = cleanText(narrow(*path));
    std::optional<std::wstring> commandLine = commandLineOf(process.get());
    if (!commandLine)
        if (const std::optional<std::uint64_t> created = processCreationTime(process.get()))
            commandLine = commandLineInMemory(static_cast<DWORD>(pid), *created);
    if (commandLine)
        details.commandLine = argumentsOf(*commandLine);
    return details;
}

} // namespace kestrelbay
