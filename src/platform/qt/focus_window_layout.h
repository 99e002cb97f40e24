#pragma once

#include <QRect>
#include <QSize>

#include <array>

namespace kestrelbay {

// Where the events window's controls go for a given content size: the text
// area takes everything above a 44-point button bar, the separator lies along
// its lower edge, and the three buttons keep their place at the bottom left.
struct FocusWindowLayout {
    QRect textArea;
    QRect separator;
    std::array<QRect, 3> buttons;
};

FocusWindowLayout focusWindowLayout(QSize content);

} // namespace kestrelbay
