#include "focus_window_layout.h"

#include <algorithm>

namespace kestrelbay {
namespace {

constexpr int barHeight = 44;
constexpr int buttonBottom = 8;
constexpr int buttonHeight = 28;

struct ButtonSpan {
    int x;
    int width;
};
constexpr std::array<ButtonSpan, 3> buttonSpans{{{10, 140}, {158, 110}, {276, 120}}};

} // namespace

FocusWindowLayout focusWindowLayout(QSize content) {
    const int width = content.width();
    const int height = content.height();
    FocusWindowLayout layout;
    layout.textArea = QRect(0, 0, width, std::max(0, height - barHeight));
    // Drawn over the text area's last row, as a line along its edge.
    layout.separator = QRect(0, std::max(0, height - barHeight - 1), width, 1);
    const int buttonTop = height - buttonBottom - buttonHeight;
    for (std::size_t i = 0; i < buttonSpans.size(); ++i)
        layout.buttons[i] = QRect(buttonSpans[i].x, buttonTop, buttonSpans[i].width, buttonHeight);
    return layout;
}

} // namespace kestrelbay
