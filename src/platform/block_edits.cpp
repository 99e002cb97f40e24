#include "block_edits.h"

#include <algorithm>

namespace kestrelbay {
namespace {

// How far ahead a resynchronisation is looked for on either side: more than
// the two lines an event takes, times the events of a busy second.
constexpr std::size_t lookAhead = 64;
// Lines that must agree after a skip before it is taken: the list repeats
// its bundle lines, so one equal line proves little.
constexpr std::size_t confirmation = 3;

// The length of the separator that starts at `at`, or 0.
std::size_t separatorAt(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    switch (rest.front()) {
    case '\n':
        return 1;
    case '\r':
        return rest.starts_with("\r\n") ? 2 : 1;
    case '\xE2':
    case '\xEF':
        for (const std::string_view mark : {"\u2029", "\uFDD0", "\uFDD1"})
            if (rest.starts_with(mark))
                return mark.size();
        return 0;
    default:
        return 0;
    }
}

class Differ {
  public:
    Differ(const std::vector<std::string_view>& before, const std::vector<std::string_view>& after)
        : before_(before), after_(after) {}

    std::vector<BlockEdit> run() {
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < before_.size() && j < after_.size()) {
            if (before_[i] == after_[j]) {
                ++i;
                ++j;
                continue;
            }
            const auto [skipOld, skipNew] = resynchronisation(i, j);
            add({i, skipOld, j, skipNew});
            i += skipOld;
            j += skipNew;
        }
        if (i < before_.size() || j < after_.size())
            add({i, before_.size() - i, j, after_.size() - j});
        return std::move(edits_);
    }

  private:
    // Whether the texts agree for a while from here, or end together.
    bool agree(std::size_t i, std::size_t j) const {
        if (i > before_.size() || j > after_.size())
            return false;
        for (std::size_t k = 0; k < confirmation; ++k, ++i, ++j) {
            if (i == before_.size() || j == after_.size())
                return i == before_.size() && j == after_.size();
            if (before_[i] != after_[j])
                return false;
        }
        return true;
    }

    // The nearest lines to skip on each side after which the texts agree
    // again: lines put in, lines dropped or lines changed in place. Failing
    // that, one line is changed and the search goes on below it.
    std::pair<std::size_t, std::size_t> resynchronisation(std::size_t i, std::size_t j) const {
        for (std::size_t skip = 1; skip <= lookAhead; ++skip) {
            if (agree(i, j + skip))
                return {0, skip};
            if (agree(i + skip, j))
                return {skip, 0};
            if (agree(i + skip, j + skip))
                return {skip, skip};
        }
        return {1, 1};
    }

    // Joins an edit to the one before it when they touch.
    void add(BlockEdit edit) {
        if (!edits_.empty()) {
            BlockEdit& last = edits_.back();
            if (last.oldStart + last.oldCount == edit.oldStart &&
                last.newStart + last.newCount == edit.newStart) {
                last.oldCount += edit.oldCount;
                last.newCount += edit.newCount;
                return;
            }
        }
        edits_.push_back(edit);
    }

    const std::vector<std::string_view>& before_;
    const std::vector<std::string_view>& after_;
    std::vector<BlockEdit> edits_;
};

} // namespace

std::vector<std::string_view> textBlocks(std::string_view text) {
    std::vector<std::string_view> blocks;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t separator = separatorAt(text, at);
        if (separator == 0) {
            ++at;
            continue;
        }
        blocks.push_back(text.substr(start, at - start));
        at += separator;
        start = at;
    }
    blocks.push_back(text.substr(start));
    return blocks;
}

std::vector<BlockEdit> blockEdits(const std::vector<std::string_view>& before,
                                  const std::vector<std::string_view>& after) {
    return Differ(before, after).run();
}

} // namespace kestrelbay
