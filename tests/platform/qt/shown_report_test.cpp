/*
 * Checks that a text view updated step by step holds the same blocks as a view given the whole
 * text at once. A table row feeds one view and one ShownReport a chain of texts, so a step starts
 * from what the step before it left, and a new editor serves as the reference. A separate test
 * listens to the document's change signal to see that a one-line difference causes a one-line
 * edit.
 */
#include "platform/qt/shown_report.h"
#include "support/qstring_printer.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrelbay {
namespace {

struct Transition {
    std::string title;
    std::vector<std::string> texts; // shown one after the other
    friend void PrintTo(const Transition& t, std::ostream* os) { *os << t.title; }
};

std::vector<QString> blocksOf(const QTextDocument& document) {
    std::vector<QString> blocks;
    // Even an empty document has one block, so the empty text compares as a single empty string
    // and not as an empty list.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        blocks.push_back(b.text());
    return blocks;
}

// The document after the text was set whole, as a refresh always used to.
std::vector<QString> blocksWhenSetWhole(const std::string& text) {
    QPlainTextEdit whole;
    whole.setPlainText(QString::fromStdString(text));
    return blocksOf(*whole.document());
}

class ShownReportTransitions : public ::testing::TestWithParam<Transition> {};

TEST_P(ShownReportTransitions, LeaveTheDocumentAsSettingTheWholeTextWould) {
    QPlainTextEdit view;
    view.setUndoRedoEnabled(false);
    ShownReport shown;
    for (const std::string& text : GetParam().texts) {
        SCOPED_TRACE(text);
        shown.show(view, text);
        EXPECT_EQ(blocksOf(*view.document()), blocksWhenSetWhole(text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShownReportTransitions,
    ::testing::Values(Transition{"FromTheEmptyView", {"a\nb", "a\nb\nc"}},
                      Transition{"LinesAddedAndDroppedAtTheEnd", {"h\n1\n2", "h\n1\n2\n3\n4", "h\n1", "h"}},
                      Transition{"LinesAddedAndDroppedAtTheTop", {"1\n2\n3", "0\n1\n2\n3", "2\n3", "x\n3"}},
                      Transition{"EmptyLinesComeAndGo", {"a\n\nb", "\n\n", "", "a\n", "\na"}},
                      Transition{"EverythingReplaced", {"a\nb\nc", "x\ny", "p\nq\nr\ns"}},
                      Transition{"OtherBreaksCountAsLines", {"a\r\nb\u2029c", "a\nb\rz\nc", "a\u2029c"}},
                      Transition{"OneLineChangedInTheMiddle", {"a\nb\nc\nd\ne", "a\nb\nX\nd\ne"}}),
    [](const ::testing::TestParamInfo<Transition>& param) { return param.param.title; });

TEST(ShownReport, ReplacesOnlyTheLinesThatChanged) {
    QPlainTextEdit view;
    view.setUndoRedoEnabled(false);
    ShownReport shown;
    shown.show(view, "a\nb\nc\nd\ne");
    // Attached after the first text is in place, so that only the edits of the second show are
    // counted.
    QSignalSpy edits(view.document(), &QTextDocument::contentsChange);
    shown.show(view, "a\nb\nX\nd\ne");
    ASSERT_EQ(edits.size(), 1);
    // From where "c" stood, one character out and one in.
    EXPECT_EQ(edits[0], (QList<QVariant>{4, 1, 1}));
}

} // namespace
} // namespace kestrelbay
