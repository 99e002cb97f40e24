#pragma once

#include <string>

class QPlainTextEdit;
class QTextDocument;

namespace kestrelbay {

// The report in a read-only text view, brought to each tick's text. Afterwards
// the view shows exactly that text, with no selection and scrolled to the
// top, as if the whole text had been set anew; but only the lines that
// changed are replaced, so the rest keep their layout, and a text equal to
// the last one leaves the document alone.
class ShownReport {
  public:
    void show(QPlainTextEdit& view, std::string report);

  private:
    void replaceChangedLines(QPlainTextEdit& view, const std::string& report) const;

    // What the view was last given; an empty view holds the empty text.
    std::string text_;
};

} // namespace kestrelbay
