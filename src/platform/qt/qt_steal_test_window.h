#pragma once

#include "platform/front_end.h"

#include <QWidget>

class QLabel;

namespace kestrelbay {

// The focus-steal test's window as a QWidget: 300 x 150, titled, without
// controls to close, minimise or resize it, above ordinary windows, centred,
// its message in the middle.
class QtStealTestWindow final : public QWidget, public StealTestView {
    Q_OBJECT

  public:
    explicit QtStealTestWindow(const StealTestTexts& texts);
    ~QtStealTestWindow() override;

    void present() override;

    QLabel* label() const { return label_; }

  private:
    QLabel* label_ = nullptr; // a child, deleted with the window
};

} // namespace kestrelbay
