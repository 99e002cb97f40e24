#include "shown_report.h"

#include "platform/block_edits.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kestrelbay {
namespace {

QString joinedLines(const std::vector<std::string_view>& lines, std::size_t from, std::size_t count) {
    QString text;
    for (std::size_t i = from; i < from + count; ++i) {
        if (i > from)
            text.append(QLatin1Char('\n'));
        text.append(QString::fromUtf8(lines[i].data(), static_cast<qsizetype>(lines[i].size())));
    }
    return text;
}

int endOf(const QTextBlock& block) {
    return block.position() + block.length() - 1;
}

// Blocks above the edit keep their numbers, so edits go in bottom up.
void apply(QTextDocument& document, const BlockEdit& edit, const std::vector<std::string_view>& after) {
    const int first = static_cast<int>(edit.oldStart);
    const int end = static_cast<int>(edit.oldStart + edit.oldCount);
    const QString text = joinedLines(after, edit.newStart, edit.newCount);
    QTextCursor cursor(&document);
    if (edit.oldCount > 0 && edit.newCount > 0) {
        cursor.setPosition(document.findBlockByNumber(first).position());
        cursor.setPosition(endOf(document.findBlockByNumber(end - 1)), QTextCursor::KeepAnchor);
        cursor.insertText(text);
    } else if (edit.newCount > 0 && end < document.blockCount()) {
        cursor.setPosition(document.findBlockByNumber(first).position());
        cursor.insertText(text + QLatin1Char('\n'));
    } else if (edit.newCount > 0) {
        cursor.setPosition(endOf(document.lastBlock()));
        cursor.insertText(QLatin1Char('\n') + text);
    } else if (end < document.blockCount()) {
        cursor.setPosition(document.findBlockByNumber(first).position());
        cursor.setPosition(document.findBlockByNumber(end).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        // The last lines go with the line break before them; the new text
        // never has fewer than one line, so there is a line above them.
        cursor.setPosition(endOf(document.findBlockByNumber(first - 1)));
        cursor.setPosition(endOf(document.lastBlock()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

} // namespace

void ShownReport::show(QPlainTextEdit& view, std::string report) {
    if (report != text_) {
        replaceChangedLines(view, report);
        text_ = std::move(report);
    }
    // As a text set anew would be: no selection, the top in view. Neither
    // call repaints a view that already is so.
    QTextCursor cursor = view.textCursor();
    if (cursor.hasSelection() || cursor.position() != 0) {
        cursor.setPosition(0);
        view.setTextCursor(cursor);
    }
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->minimum());
}

void ShownReport::replaceChangedLines(QPlainTextEdit& view, const std::string& report) const {
    QTextDocument& document = *view.document();
    const std::vector<std::string_view> before = textBlocks(text_);
    const std::vector<std::string_view> after = textBlocks(report);
    if (document.blockCount() == static_cast<int>(before.size())) {
        const std::vector<BlockEdit> edits = blockEdits(before, after);
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
            apply(document, *edit, after);
        if (document.blockCount() == static_cast<int>(after.size()))
            return;
    }
    // The view no longer holds what it was given, or took the text apart
    // differently: the whole text, as it always works.
    view.setPlainText(QString::fromStdString(report));
}

} // namespace kestrelbay
