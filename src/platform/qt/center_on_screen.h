#pragma once

class QWidget;

namespace kestrelbay {

// Moves a top-level window to the middle of the screen the pointer is on
// (the primary screen when that is unknown), keeping its size.
void centerOnScreen(QWidget& window);

} // namespace kestrelbay
