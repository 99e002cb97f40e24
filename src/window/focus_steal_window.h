#pragma once

#include <QWidget>

namespace kestrelbay {

// The small window the focus-steal test puts up: titled, without controls to
// close, minimise or resize it, above ordinary windows, centred.
class FocusStealWindow : public QWidget {
    Q_OBJECT

  public:
    FocusStealWindow();
};

} // namespace kestrelbay
