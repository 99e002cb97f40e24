#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelbay {

// A program's version resource, as far as naming needs it: the translations
// its table lists, and the string tables kept per language and code page.
class VersionResource {
  public:
    struct Translation {
        std::uint16_t language;
        std::uint16_t codePage;
        bool operator==(const Translation&) const = default;
    };

    VersionResource() = default;
    VersionResource(const VersionResource&) = default;
    VersionResource& operator=(const VersionResource&) = default;
    virtual ~VersionResource() = default;

    // The translation table; nothing when the resource has none.
    virtual std::optional<std::vector<Translation>> translations() const = 0;
    // The value of key in the string table of one translation, as stored.
    virtual std::optional<std::u16string> string(Translation translation, std::u16string_view key) const = 0;
};

// The string tables most resources hold, tried when the table lists none
// that has the key: US English in Unicode, in Windows Latin-1, language
// neutral. Many programs ship a table that does not match their strings.
inline constexpr VersionResource::Translation usualTranslations[] = {
    {0x0409, 0x04B0}, {0x0409, 0x04E4}, {0x0409, 0x0000}};

// key's value in the first listed translation that has it, not blank; then in
// the usual ones. Nothing when none has it.
std::optional<std::u16string> versionString(const VersionResource& resource, std::u16string_view key);

} // namespace kestrelbay
