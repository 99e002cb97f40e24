/*
 * Drives the real Qt message boxes and file dialog the way a user would and checks what they show
 * and return. Notices do not block, so their test inspects the box right after the call. Alerts
 * and save panels block inside their own event loop; for these a WhenModal must be created first,
 * whose timer fires within that loop, looks at the dialog and answers it so that the call can
 * return.
 */
#include "platform/qt/qt_dialogs.h"
#include "support/qstring_printer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kestrelbay {
namespace {

// Top-level widgets include hidden ones, so a box that was closed but not yet deleted must be
// filtered out.
std::vector<QMessageBox*> visibleMessageBoxes() {
    std::vector<QMessageBox*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            shown.push_back(box);
    return shown;
}

// Runs `act` on the modal dialog once it is up, from within its own loop,
// as the user would; the timer goes with the test.
class WhenModal {
  public:
    explicit WhenModal(std::function<void(QWidget&)> act) {
        QObject::connect(&poll_, &QTimer::timeout, [this, act = std::move(act)] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // Stopping before the action runs keeps the timer from acting on a dialog twice,
                // should the action itself process events.
                poll_.stop();
                act(*modal);
            }
        });
        // Nothing fires until an event loop runs, which is why this can be started before the
        // blocking call. It looks again every 10 ms until a modal dialog is up.
        poll_.start(10);
    }

  private:
    QTimer poll_;
};

// A notice is one window that waits for nothing and that the next notice
// updates rather than closes.
TEST(QtDialogs, ANoticeIsOneWindowUpdatedInPlace) {
    QtDialogs dialogs("Kestrelbay");

    dialogs.showNotice({"Kestrelbay paused monitoring", "KWin left", AlertStyle::Warning});
    ASSERT_EQ(visibleMessageBoxes().size(), 1u);
    // Kept to compare addresses later: the second notice must reuse this very box, not open one
    // that looks the same.
    QMessageBox* const box = visibleMessageBoxes()[0];
    EXPECT_EQ(box->windowTitle(), "Kestrelbay");
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->text(), "Kestrelbay paused monitoring");
    EXPECT_EQ(box->informativeText(), "KWin left");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);

    dialogs.showNotice(
        {"Kestrelbay is monitoring again", "KWin is back \u2014 at last", AlertStyle::Informational});
    ASSERT_EQ(visibleMessageBoxes().size(), 1u);
    EXPECT_EQ(visibleMessageBoxes()[0], box);
    EXPECT_EQ(box->text(), "Kestrelbay is monitoring again");
    EXPECT_EQ(box->informativeText(), QString::fromUtf8("KWin is back \u2014 at last"));
    EXPECT_EQ(box->icon(), QMessageBox::Information);
}

// How the user answers an alert, and what runAlert returns for it.
struct Answer {
    const char* label;
    std::function<void(QMessageBox&)> answer;
    // 1000 for the first button, 1001 for the second, in the order the alert lists them.
    int returned;
};

class QtDialogsAlert : public ::testing::TestWithParam<Answer> {};

TEST_P(QtDialogsAlert, ReturnsTheButtonThatClosedIt) {
    QtDialogs dialogs("Kestrelbay");
    QString title, text, informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    // The box is only sure to exist while runAlert is blocked, so its properties are copied into
    // locals here and checked after the call returns.
    const WhenModal user([&](QWidget& modal) {
        // A cast to a reference throws if the modal widget is some other kind of dialog.
        auto& box = dynamic_cast<QMessageBox&>(modal);
        title = box.windowTitle();
        text = box.text();
        informative = box.informativeText();
        icon = box.icon();
        for (const QAbstractButton* button : box.buttons())
            buttons.append(button->text());
        // Without a default button this stays empty and the check against "Open File" fails.
        defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        // Comes last because the answer closes the box.
        GetParam().answer(box);
    });

    const int result = dialogs.runAlert({"Export Successful",
                                         "Focus events exported to:\n/tmp/\u00e9t\u00e9.csv",
                                         AlertStyle::Informational,
                                         {"Open File", "Close"}});
    EXPECT_EQ(result, GetParam().returned);
    EXPECT_EQ(title, "Kestrelbay");
    EXPECT_EQ(text, "Export Successful");
    // The request carries UTF-8 bytes; the accented path must come out decoded, not as one
    // character per byte.
    EXPECT_EQ(informative, QString::fromUtf8("Focus events exported to:\n/tmp/\u00e9t\u00e9.csv"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(buttons, (QStringList{"Open File", "Close"}));
    EXPECT_EQ(defaultButton, "Open File");
}

QAbstractButton* buttonTitled(QMessageBox& box, const char* title) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

// Return presses the default button, "Open File", and so gives 1000 like a click on it. Escape
// gives 1001, the same as "Close".
INSTANTIATE_TEST_SUITE_P(
    Answers, QtDialogsAlert,
    ::testing::Values(
        Answer{"First", [](QMessageBox& box) { buttonTitled(box, "Open File")->click(); }, 1000},
        Answer{"Second", [](QMessageBox& box) { buttonTitled(box, "Close")->click(); }, 1001},
        Answer{"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, 1000},
        Answer{"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 1001}),
    [](const auto& answer) { return std::string(answer.param.label); });

// A name typed without a suffix gets the one asked for; the path comes back
// as the file system spells it.
TEST(QtDialogs, TheSavePanelAddsTheSuffixAndReturnsThePath) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QtDialogs dialogs("Kestrelbay");
    QString title;
    const WhenModal user([&](QWidget& modal) {
        auto& panel = dynamic_cast<QFileDialog&>(modal);
        title = panel.windowTitle();
        // The name field is found by the object name it has in Qt's own file dialog, so the test
        // needs that dialog and not a native one.
        auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // An absolute path without a suffix: the folder comes from here, and only ".csv" is left
        // for the panel to add.
        name->setText(folder.filePath(QString::fromUtf8("\u00e9v\u00e9nements")));
        // As the Save button does, with the panel's own checks.
        static_cast<QDialog&>(panel).accept();
    });

    // The last argument, "csv", is the suffix the typed name must receive. The suggested file name
    // is overwritten by the typed one and must not show up in the result.
    const SavePanelResult result =
        dialogs.runSavePanel({"Export Focus Events", "Kestrelbay-Events-1.csv", "CSV files (*.csv)", "csv"});
    EXPECT_EQ(title, "Export Focus Events");
    EXPECT_TRUE(result.confirmed);
    // Stops the test here when there is no path, since the next check dereferences it.
    ASSERT_TRUE(result.path.has_value());
    EXPECT_EQ(
        *result.path,
        std::filesystem::path(folder.filePath(QString::fromUtf8("\u00e9v\u00e9nements.csv")).toStdString()));
}

TEST(QtDialogs, ACancelledSavePanelHasNoPath) {
    QtDialogs dialogs("Kestrelbay");
    // Rejecting is what Cancel does; the suggested name must not come back as a path.
    const WhenModal user([](QWidget& modal) { dynamic_cast<QFileDialog&>(modal).reject(); });
    const SavePanelResult result =
        dialogs.runSavePanel({"Export Focus Events", "Kestrelbay-Events-1.csv", "CSV files (*.csv)", "csv"});
    EXPECT_FALSE(result.confirmed);
    EXPECT_FALSE(result.path.has_value());
}

} // namespace
} // namespace kestrelbay
