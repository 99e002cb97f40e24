#include "qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace kestrelbay {
namespace {

// How a style looks in a message box and in a tray's message.
struct StyleIcons {
    QMessageBox::Icon box;
    QSystemTrayIcon::MessageIcon tray;
};

StyleIcons iconsFor(AlertStyle style) {
    switch (style) {
    case AlertStyle::Warning:
        return {QMessageBox::Warning, QSystemTrayIcon::Warning};
    case AlertStyle::Critical:
        return {QMessageBox::Critical, QSystemTrayIcon::Critical};
    case AlertStyle::Informational:
        break;
    }
    return {QMessageBox::Information, QSystemTrayIcon::Information};
}

// Dialogs are transient for one of our windows where there is one, so that the
// window manager keeps them above it; a parentless dialog opened from the tray
// would sit below the floating events window, out of sight.
QWidget* dialogParent() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
    return nullptr;
}

} // namespace

QtDialogs::QtDialogs() = default;
QtDialogs::~QtDialogs() = default;

int QtDialogs::runAlert(const Alert& alert) {
    QMessageBox box(dialogParent());
    box.setWindowTitle(QStringLiteral("Kestrelbay"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    box.setIcon(iconsFor(alert.style).box);
    QList<QPushButton*> buttons;
    for (const QString& title : alert.buttons)
        buttons.append(box.addButton(title, QMessageBox::AcceptRole));
    if (buttons.isEmpty())
        buttons.append(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(buttons.first());
    // Closing the box with Escape or the title bar counts as its last button,
    // the one that does nothing more.
    box.setEscapeButton(buttons.last());
    box.exec();
    const auto index = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return firstButton + static_cast<int>(index < 0 ? buttons.size() - 1 : index);
}

SavePanelResult QtDialogs::runSavePanel(const SavePanelRequest& request) {
    QFileDialog dialog(dialogParent());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.nameFilter);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(request.proposedName);
    SavePanelResult result;
    result.confirmed = dialog.exec() == QDialog::Accepted;
    if (result.confirmed && !dialog.selectedFiles().isEmpty() && !dialog.selectedFiles().first().isEmpty())
        result.path = QDir::toNativeSeparators(dialog.selectedFiles().first());
    return result;
}

void QtDialogs::showNotice(const Notice& notice, QSystemTrayIcon* trayIcon) {
    // Asked only with an icon: before one, the question would fix Qt's answer for good.
    if (trayIcon && QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
        trayIcon->showMessage(notice.headline, notice.details, iconsFor(notice.style).tray);
        return;
    }
    // Updated in place rather than closed: closing it would move the focus,
    // and that would be recorded as a switch the user never made. Not modal:
    // nothing the user is doing should wait for it.
    if (!notice_) {
        notice_ = std::make_unique<QMessageBox>();
        notice_->setWindowTitle(QStringLiteral("Kestrelbay"));
        notice_->setWindowModality(Qt::NonModal);
    }
    notice_->setIcon(iconsFor(notice.style).box);
    notice_->setText(notice.headline);
    notice_->setInformativeText(notice.details);
    notice_->show();
}

} // namespace kestrelbay
