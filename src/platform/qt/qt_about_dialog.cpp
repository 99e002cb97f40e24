#include "qt_about_dialog.h"

#include "platform/qt/app_icon.h"
#include "platform/qt/qt_window_activation.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrelbay {

QtAboutDialog::QtAboutDialog(const AboutContent& content) : QDialog(nullptr) {
    setWindowTitle(QString::fromStdString(content.title));
    const QIcon appIcon = applicationIcon();
    setWindowIcon(appIcon);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAccessibleName(QString::fromStdString(content.iconDescription));

    auto* name = new QLabel(QString::fromStdString(content.name));
    name->setObjectName(QStringLiteral("name"));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.5);
    name->setFont(nameFont);

    auto* version = new QLabel(QString::fromStdString(content.version));
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* summary = new QLabel(QString::fromStdString(content.summary));
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QString::fromStdString(content.closeButton), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addWidget(summary);
    text->addStretch();

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addLayout(text, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Nothing in it grows, so neither should the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    summary->setFixedWidth(300);
}

QtAboutDialog::~QtAboutDialog() = default;

void QtAboutDialog::present() {
    presentWindow(*this);
}

OwnWindow QtAboutDialog::ownWindow() const {
    return ownWindowOf(*this);
}

void QtAboutDialog::whenActive(OwnWindowRaiser::Done done) {
    whenWindowActive(*this, std::move(done));
}

} // namespace kestrelbay
