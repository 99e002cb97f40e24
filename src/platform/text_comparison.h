#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// How application names are compared: as Unicode text, so that two
// spellings of one name (a composed and a decomposed accent) are one name.
class TextComparison {
  public:
    TextComparison() = default;
    TextComparison(const TextComparison&) = delete;
    TextComparison& operator=(const TextComparison&) = delete;
    virtual ~TextComparison() = default;

    // The NFC form of a UTF-8 text; invalid sequences become U+FFFD.
    virtual std::string canonical(std::string_view text) const = 0;

    // True when two UTF-8 texts are canonically equivalent.
    bool same(std::string_view a, std::string_view b) const { return a == b || canonical(a) == canonical(b); }
};

} // namespace kestrelbay
