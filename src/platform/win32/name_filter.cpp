#include "platform/win32/name_filter.h"

namespace kestrelbay {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

FileTypeFilter fileTypeFilterFrom(std::string_view filter) {
    const std::string_view whole = trimmed(filter);
    const std::size_t open = whole.rfind('(');
    if (whole.empty() || whole.back() != ')' || open == std::string_view::npos)
        return {std::string(whole), "*.*"};
    std::string spec;
    std::string_view patterns = whole.substr(open + 1, whole.size() - open - 2);
    while (!patterns.empty()) {
        const std::size_t blank = patterns.find(' ');
        const std::string_view pattern = patterns.substr(0, blank);
        if (!pattern.empty())
            spec.append(spec.empty() ? "" : ";").append(pattern);
        patterns = blank == std::string_view::npos ? std::string_view() : patterns.substr(blank + 1);
    }
    const std::string_view name = trimmed(whole.substr(0, open));
    if (spec.empty())
        spec = "*.*";
    return {std::string(name.empty() ? whole : name), spec};
}

} // namespace kestrelbay
