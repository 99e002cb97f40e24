#include "app/display_loss.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtGlobal>

#include <sstream>

namespace kestrelbay {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Counts the messages that go on to the handler that was there before.
int passedOn = 0;
void countingHandler(QtMsgType, const QMessageLogContext&, const QString&) {
    ++passedOn;
}

class DisplayLossTest : public ::testing::Test {
  protected:
    void SetUp() override {
        passedOn = 0;
        previous = qInstallMessageHandler(countingHandler);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    QtMessageHandler previous = nullptr;
    const std::string ours = "Kestrelbay: lost the connection to the X display: ";
};

// Qt's plugin words its two broken-connection warnings these ways.
TEST_F(DisplayLossTest, QtNoticingFirstGivesOurMessageOnce) {
    std::ostringstream errors;
    {
        DisplayLossReport report(errors);
        qWarning("The X11 connection broke (error %d). Did the X11 server die?", 1);
        qWarning("The X11 connection broke: %s (code %d)", "I/O error", 1);
        report.report(ours + "the connection to the X server was lost");
    }
    EXPECT_EQ(count(errors.str(), ours), 1u) << errors.str();
    EXPECT_THAT(errors.str(), Not(HasSubstr("The X11 connection broke")));
    EXPECT_EQ(passedOn, 0);
}

TEST_F(DisplayLossTest, QtsWaylandWarningBecomesOurCompositorMessage) {
    std::ostringstream errors;
    {
        DisplayLossReport report(errors);
        qWarning("The Wayland connection broke. Did the Wayland compositor die?");
        report.report("Kestrelbay: lost the connection to the Wayland compositor: Broken pipe");
    }
    EXPECT_EQ(errors.str(),
              "Kestrelbay: lost the connection to the Wayland compositor: the compositor closed the "
              "connection\n");
    EXPECT_EQ(passedOn, 0);
}

TEST_F(DisplayLossTest, OtherMessagesGoOnToQtsHandler) {
    std::ostringstream errors;
    {
        DisplayLossReport report(errors);
        qWarning("QSystemTrayIcon::setVisible: No Icon set");
        qDebug("something else");
    }
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(passedOn, 2);
    // Gone with the report: Qt's handler has every message again.
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    EXPECT_EQ(passedOn, 3);
}

} // namespace
} // namespace kestrelbay
