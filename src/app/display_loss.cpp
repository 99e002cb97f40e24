#include "display_loss.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cassert>

namespace kestrelbay {
namespace {

// A Qt message handler is a plain function, so the report it feeds is found
// through this pointer; there is one per process.
std::atomic<DisplayLossReport*> current{nullptr};
std::ostream* errorStream = nullptr;
std::atomic<bool> reported{false};
QtMessageHandler previousHandler = nullptr;

// Qt's xcb plugin words both of its broken-connection warnings this way.
constexpr QLatin1String qtBrokenConnection("The X11 connection broke");

void filterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    DisplayLossReport* report = current.load();
    if (report && type == QtWarningMsg && message.startsWith(qtBrokenConnection)) {
        report->report("Kestrelbay: lost the connection to the X display: the connection to the X server was lost");
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

DisplayLossReport::DisplayLossReport(std::ostream& errors) {
    assert(current.load() == nullptr);
    errorStream = &errors;
    current = this;
    previousHandler = qInstallMessageHandler(filterQtMessage);
}

DisplayLossReport::~DisplayLossReport() {
    qInstallMessageHandler(previousHandler);
    current = nullptr;
}

void DisplayLossReport::report(std::string_view message) {
    if (reported.exchange(true))
        return;
    *errorStream << message << std::endl;
}

} // namespace kestrelbay
