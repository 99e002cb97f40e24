#pragma once

#include <QDialog>

namespace kestrelbay {

// The About window: icon, name, the version of this build and what the
// utility does. Closing it only hides it, so it can be shown again.
class AboutDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace kestrelbay
