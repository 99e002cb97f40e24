#pragma once

#include "platform/front_end.h"

#include <QDialog>

namespace kestrelbay {

// The About window: icon, name, version and what the utility does, as the
// content says. Closing it only hides it, so it can be shown again.
class QtAboutDialog final : public QDialog, public WindowView {
    Q_OBJECT

  public:
    explicit QtAboutDialog(const AboutContent& content);
    ~QtAboutDialog() override;

    void present() override;
    OwnWindow ownWindow() const override;
    void whenActive(OwnWindowRaiser::Done done) override;
};

} // namespace kestrelbay
