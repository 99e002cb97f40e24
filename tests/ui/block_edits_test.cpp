#include "platform/block_edits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

using Lines = std::vector<std::string_view>;

struct SplitCase {
    std::string title;
    std::string text;
    std::vector<std::string> blocks;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.title; }
};

class TextBlocks : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TextBlocks, BreakWhereADocumentStartsABlock) {
    const Lines blocks = textBlocks(GetParam().text);
    EXPECT_EQ(std::vector<std::string>(blocks.begin(), blocks.end()), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextBlocks,
    ::testing::Values(
        SplitCase{"EmptyIsOneEmptyBlock", "", {""}},
        SplitCase{"TrailingBreakEndsInAnEmptyBlock", "a\n", {"a", ""}},
        SplitCase{"CarriageReturnAloneAndBeforeAFeed", "a\rb\r\nc\n\rd", {"a", "b", "c", "", "d"}},
        SplitCase{"ParagraphSeparatorAndFrameMarks", "a\u2029b\uFDD0c\uFDD1d", {"a", "b", "c", "d"}},
        // The line separator wraps inside a block; the rule and
        // other characters of the same lead byte are text.
        SplitCase{"LineSeparatorAndBoxDrawingStayInside",
                  "\u2028\u2500\u2514\uFDD2",
                  {"\u2028\u2500\u2514\uFDD2"}}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return param.param.title; });

// What the edits make of `before`, applied top to bottom to a copy.
Lines applied(const Lines& before, const Lines& after, const std::vector<BlockEdit>& edits) {
    Lines out;
    std::size_t next = 0;
    for (const BlockEdit& e : edits) {
        out.insert(out.end(), before.begin() + next, before.begin() + e.oldStart);
        out.insert(out.end(), after.begin() + e.newStart, after.begin() + e.newStart + e.newCount);
        next = e.oldStart + e.oldCount;
    }
    out.insert(out.end(), before.begin() + next, before.end());
    return out;
}

// Edits in order, apart from each other, none empty, and each keeping the
// lines between edits aligned.
void expectWellFormed(const std::vector<BlockEdit>& edits) {
    std::size_t oldEnd = 0;
    std::size_t newEnd = 0;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const BlockEdit& e = edits[i];
        EXPECT_GT(e.oldCount + e.newCount, 0u);
        if (i > 0) {
            EXPECT_GT(e.oldStart, oldEnd);
            EXPECT_GT(e.newStart, newEnd);
        }
        EXPECT_EQ(e.oldStart - oldEnd, e.newStart - newEnd);
        oldEnd = e.oldStart + e.oldCount;
        newEnd = e.newStart + e.newCount;
    }
}

// A report-shaped text: a header, then two lines per event, newest first.
std::vector<std::string> report(const std::string& total, int newest, int count) {
    std::vector<std::string> lines{"STATISTICS", "Total Events: " + total, "Note", "", "FOCUS", "rule"};
    for (int i = newest; i > newest - count; --i) {
        lines.push_back("[" + std::to_string(i) + "] App " + std::to_string(i % 3));
        lines.push_back("   bundle " + std::to_string(i % 3));
    }
    return lines;
}

Lines views(const std::vector<std::string>& lines) {
    return Lines(lines.begin(), lines.end());
}

TEST(BlockEdits, ANewEventOnAFullListIsTwoLinesInAndTwoOut) {
    const auto before = report("200", 199, 200);
    const auto after = report("200", 200, 200);
    const auto edits = blockEdits(views(before), views(after));
    EXPECT_EQ(edits, (std::vector<BlockEdit>{{6, 0, 6, 2}, {404, 2, 406, 0}}));
    EXPECT_EQ(applied(views(before), views(after), edits), views(after));
}

TEST(BlockEdits, AChangedHeaderAndThreeNewEventsStaySmall) {
    const auto before = report("7", 6, 7);
    const auto after = report("10", 9, 10);
    EXPECT_EQ(blockEdits(views(before), views(after)), (std::vector<BlockEdit>{{1, 1, 1, 1}, {6, 0, 6, 6}}));
}

TEST(BlockEdits, TextsWithNothingInCommonAreOneEdit) {
    const std::vector<std::string> before{"a", "b", "c", "d"};
    const std::vector<std::string> after{"w", "x", "y"};
    EXPECT_EQ(blockEdits(views(before), views(after)), (std::vector<BlockEdit>{{0, 4, 0, 3}}));
}

TEST(BlockEdits, EqualTextsNeedNone) {
    const auto lines = report("200", 199, 200);
    EXPECT_TRUE(blockEdits(views(lines), views(lines)).empty());
}

// Lines from a small alphabet repeat as the bundle lines do, which is where
// a resynchronisation can go wrong; whatever edits are chosen must give the
// new text exactly.
TEST(BlockEdits, AnyTwoTextsComeOutRight) {
    std::mt19937 random(20250314);
    const std::vector<std::string> alphabet{"", "a", "b", "c", "[1] App", "   bundle"};
    auto text = [&] {
        std::vector<std::string> lines(std::uniform_int_distribution<int>(1, 90)(random));
        for (std::string& line : lines)
            line = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return lines;
    };
    for (int round = 0; round < 2000; ++round) {
        const auto before = text();
        // Half the time a variation of the first text, half the time another one.
        auto after = before;
        if (round % 2 == 0) {
            after = text();
        } else {
            const auto extra = text();
            after.insert(after.begin() + std::uniform_int_distribution<std::size_t>(0, after.size())(random),
                         extra.begin(), extra.begin() + std::min<std::size_t>(extra.size(), 5));
            after.erase(after.begin() +
                        std::uniform_int_distribution<std::size_t>(0, after.size() - 1)(random));
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const auto edits = blockEdits(views(before), views(after));
        expectWellFormed(edits);
        ASSERT_EQ(applied(views(before), views(after), edits), views(after));
    }
}

} // namespace
} // namespace kestrelbay
