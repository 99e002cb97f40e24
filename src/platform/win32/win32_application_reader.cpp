#include "platform/win32/win32_application_reader.h"

#include "platform/win32/application_naming.h"
#include "platform/win32/frame_host.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/process_queries.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_version_resource.h"

#include <vector>

namespace kestrelbay {
namespace {

// Enough for every process a user switches between in a long session; past
// it the cache starts over rather than grow with every pid ever seen.
constexpr std::size_t maxKnown = 256;

BOOL CALLBACK addChildProcess(HWND child, LPARAM processes) {
    DWORD processId = 0;
    GetWindowThreadProcessId(child, &processId);
    reinterpret_cast<std::vector<std::uint32_t>*>(processes)->push_back(processId);
    return TRUE;
}

ProcessFacts factsOf(DWORD processId, HANDLE process) {
    ProcessFacts facts{processId, {}, {}, {}, {}};
    if (const std::optional<std::wstring> path = processImagePath(process)) {
        facts.imagePath = narrow(*path);
        if (const std::optional<Win32VersionResource> resource = Win32VersionResource::read(*path)) {
            facts.fileDescription = versionString(*resource, u"FileDescription");
            facts.productName = versionString(*resource, u"ProductName");
        }
    }
    facts.appUserModelId = processAppUserModelId(process);
    return facts;
}

} // namespace

RunningApplication Win32ApplicationReader::applicationOfWindow(HWND window, DWORD processId) {
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    const std::optional<std::wstring> path = process ? processImagePath(process.get()) : std::nullopt;
    if (window && path && isFrameHost(narrow(*path))) {
        std::vector<std::uint32_t> children;
        EnumChildWindows(window, addChildProcess, reinterpret_cast<LPARAM>(&children));
        return applicationOf(framedProcess(processId, children));
    }
    return applicationOf(processId);
}

RunningApplication Win32ApplicationReader::applicationOf(DWORD processId) {
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    // A process that has ended stays open while anyone holds a handle to it.
    if (!process || !processRuns(process.get()))
        return nameApplication({processId, {}, {}, {}, {}});
    const std::optional<std::uint64_t> created = processCreationTime(process.get());
    if (created) {
        const auto found = known_.find({processId, *created});
        if (found != known_.end())
            return found->second;
    }
    const ProcessFacts facts = factsOf(processId, process.get());
    RunningApplication application = nameApplication(facts);
    // A path that could not be read this time may be read the next.
    if (created && facts.imagePath) {
        if (known_.size() >= maxKnown)
            known_.clear();
        known_.emplace(std::pair{processId, *created}, application);
    }
    return application;
}

} // namespace kestrelbay
