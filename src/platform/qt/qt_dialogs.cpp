#include "qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kestrelbay {
namespace {

QMessageBox::Icon boxIcon(AlertStyle style) {
    switch (style) {
    case AlertStyle::Warning:
        return QMessageBox::Warning;
    case AlertStyle::Critical:
        return QMessageBox::Critical;
    case AlertStyle::Informational:
        break;
    }
    return QMessageBox::Information;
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

QtDialogs::QtDialogs(const std::string& windowTitle) : windowTitle_(QString::fromStdString(windowTitle)) {}

QtDialogs::~QtDialogs() = default;

int QtDialogs::runAlert(const Alert& alert) {
    QMessageBox box(dialogParent());
    box.setWindowTitle(windowTitle_);
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    box.setIcon(boxIcon(alert.style));
    QList<QPushButton*> buttons;
    for (const std::string& title : alert.buttons)
        buttons.append(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    // Never asked for, but an alert without a button could not be closed at all.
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
    dialog.setWindowTitle(QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdString(request.nameFilter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    dialog.selectFile(QString::fromStdString(request.proposedName));
    SavePanelResult result;
    result.confirmed = dialog.exec() == QDialog::Accepted;
    if (result.confirmed && !dialog.selectedFiles().isEmpty() && !dialog.selectedFiles().first().isEmpty())
        result.path =
            std::filesystem::path(QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString());
    return result;
}

void QtDialogs::showNotice(const Notice& notice) {
    // Updated in place rather than closed: closing it would move the focus,
    // and that would be recorded as a switch the user never made. Not modal:
    // nothing the user is doing should wait for it.
    if (!notice_) {
        notice_ = std::make_unique<QMessageBox>();
        notice_->setWindowTitle(windowTitle_);
        notice_->setWindowModality(Qt::NonModal);
    }
    notice_->setIcon(boxIcon(notice.style));
    notice_->setText(QString::fromStdString(notice.headline));
    notice_->setInformativeText(QString::fromStdString(notice.details));
    notice_->show();
}

} // namespace kestrelbay
