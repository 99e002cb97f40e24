#pragma once

#include "platform/win32/version_resource.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay {

// The version resource of a program file, read with GetFileVersionInfoW,
// which maps the file as data and runs none of it.
class Win32VersionResource final : public VersionResource {
  public:
    // Nothing when the file has no version resource or cannot be read.
    static std::optional<Win32VersionResource> read(const std::wstring& path);

    std::optional<std::vector<Translation>> translations() const override;
    std::optional<std::u16string> string(Translation translation, std::u16string_view key) const override;

  private:
    explicit Win32VersionResource(std::vector<std::byte> block) : block_(std::move(block)) {}

    // The bytes of sub-block path, when they lie inside the block.
    std::optional<std::pair<const std::byte*, std::size_t>> value(const std::wstring& path, bool text) const;

    std::vector<std::byte> block_;
};

} // namespace kestrelbay
