#include "about_dialog.h"

#include "build_info.h"
#include "menubar/app_icon.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrelbay {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Kestrelbay"));
    const QIcon appIcon = applicationIcon();
    setWindowIcon(appIcon);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAccessibleName(QStringLiteral("Kestrelbay icon"));

    auto* name = new QLabel(QStringLiteral("Kestrelbay"));
    name->setObjectName(QStringLiteral("name"));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.5);
    name->setFont(nameFont);

    auto* version = new QLabel(QStringLiteral("Version ") + QLatin1String(applicationVersion));
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* summary =
        new QLabel(QStringLiteral("Records every change of the active application and marks quick switches, "
                                  "which may be focus steals."));
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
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

} // namespace kestrelbay
