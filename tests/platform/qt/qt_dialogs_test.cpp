#include "platform/qt/qt_dialogs.h"
#include "support/qstring_printer.h"

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrelbay {
namespace {

std::vector<QMessageBox*> visibleMessageBoxes() {
    std::vector<QMessageBox*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            shown.push_back(box);
    return shown;
}

// Where the tray cannot show messages (none under the offscreen platform),
// with or without an icon, a notice is one window that waits for nothing and
// that the next notice updates rather than closes.
class NoticeWithoutTrayMessages : public ::testing::TestWithParam<bool> {};

TEST_P(NoticeWithoutTrayMessages, IsOneWindowUpdatedInPlace) {
    std::unique_ptr<QSystemTrayIcon> icon;
    if (GetParam())
        icon = std::make_unique<QSystemTrayIcon>();
    QtDialogs dialogs;

    dialogs.showNotice(
        {QStringLiteral("Kestrelbay paused monitoring"), QStringLiteral("KWin left"), AlertStyle::Warning},
        icon.get());
    ASSERT_EQ(visibleMessageBoxes().size(), 1u);
    QMessageBox* const box = visibleMessageBoxes()[0];
    EXPECT_EQ(box->windowTitle(), "Kestrelbay");
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->text(), "Kestrelbay paused monitoring");
    EXPECT_EQ(box->informativeText(), "KWin left");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);

    dialogs.showNotice({QStringLiteral("Kestrelbay is monitoring again"), QStringLiteral("KWin is back"),
                        AlertStyle::Informational},
                       icon.get());
    ASSERT_EQ(visibleMessageBoxes().size(), 1u);
    EXPECT_EQ(visibleMessageBoxes()[0], box);
    EXPECT_EQ(box->text(), "Kestrelbay is monitoring again");
    EXPECT_EQ(box->informativeText(), "KWin is back");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
}

INSTANTIATE_TEST_SUITE_P(TrayIcon, NoticeWithoutTrayMessages, ::testing::Bool(),
                         [](const auto& given) { return std::string(given.param ? "Given" : "None"); });

} // namespace
} // namespace kestrelbay
