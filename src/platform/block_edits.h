#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrelbay {

// The text's blocks as a text document sees them: a new block starts after
// "\n", "\r", "\r\n", U+2029 and the two frame marks U+FDD0 and U+FDD1, so
// an empty text, like an empty document, has one empty block.
std::vector<std::string_view> textBlocks(std::string_view text);

// Blocks [oldStart, oldStart + oldCount) of the old text give way to blocks
// [newStart, newStart + newCount) of the new one.
struct BlockEdit {
    std::size_t oldStart;
    std::size_t oldCount;
    std::size_t newStart;
    std::size_t newCount;
    friend bool operator==(const BlockEdit&, const BlockEdit&) = default;
};

// Edits that turn `before` into `after`, top to bottom, none overlapping or
// touching another. Lines put in at the top and dropped at the bottom, as a
// refresh of the event list does, come out as two small edits; texts with
// nothing in common come out as one edit of everything.
std::vector<BlockEdit> blockEdits(const std::vector<std::string_view>& before,
                                  const std::vector<std::string_view>& after);

} // namespace kestrelbay
