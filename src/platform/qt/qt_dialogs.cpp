#include "qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kestrelbay {
namespace {

QMessageBox::Icon iconFor(AlertStyle style) {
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

int QtDialogs::runAlert(const Alert& alert) {
    QMessageBox box(dialogParent());
    box.setWindowTitle(QStringLiteral("Kestrelbay"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    box.setIcon(iconFor(alert.style));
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

} // namespace kestrelbay
