#include "platform/win32/win32_version_resource.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace kestrelbay {
namespace {

// A resource's own size field is 16 bits wide; what the call asks for is a
// few times that at most.
constexpr DWORD maxBlockBytes = 1024 * 1024;

std::wstring hex4(std::uint16_t value) {
    static constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

} // namespace

std::optional<Win32VersionResource> Win32VersionResource::read(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0 || size > maxBlockBytes)
        return std::nullopt;
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    return Win32VersionResource(std::move(block));
}

std::optional<std::pair<const std::byte*, std::size_t>> Win32VersionResource::value(const std::wstring& path,
                                                                                    bool text) const {
    void* found = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), path.c_str(), &found, &length) || !found)
        return std::nullopt;
    // The block is the other program's data: a length that runs past it is cut.
    const auto* start = static_cast<const std::byte*>(found);
    const std::byte* end = block_.data() + block_.size();
    if (start < block_.data() || start >= end)
        return std::nullopt;
    std::size_t bytes = text ? std::size_t{length} * sizeof(wchar_t) : length;
    bytes = std::min(bytes, static_cast<std::size_t>(end - start));
    return std::pair{start, bytes};
}

std::optional<std::vector<VersionResource::Translation>> Win32VersionResource::translations() const {
    const auto table = value(L"\\VarFileInfo\\Translation", false);
    if (!table)
        return std::nullopt;
    std::vector<Translation> listed;
    // Pairs of 16-bit words, the language first.
    for (std::size_t at = 0; at + 4 <= table->second; at += 4) {
        std::uint16_t words[2];
        std::memcpy(words, table->first + at, sizeof words);
        listed.push_back({words[0], words[1]});
    }
    return listed;
}

std::optional<std::u16string> Win32VersionResource::string(Translation translation,
                                                           std::u16string_view key) const {
    const std::wstring path = L"\\StringFileInfo\\" + hex4(translation.language) +
                              hex4(translation.codePage) + L"\\" + std::wstring(key.begin(), key.end());
    const auto found = value(path, true);
    if (!found)
        return std::nullopt;
    std::u16string text(found->second / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), found->first, text.size() * sizeof(char16_t));
    return text;
}

} // namespace kestrelbay
