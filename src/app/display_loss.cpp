#include "display_loss.h"

#include <QString>
#include <QtGlobal>

#include <cassert>

namespace kestrelbay {
namespace {

// A Qt message handler is a plain function, so the report it feeds is found
// through this pointer; there is one report per process.
std::atomic<DisplayLossReport*> current{nullptr};

// Qt's xcb plugin words both of its broken-connection warnings the first way,
// its wayland plugin the second.
constexpr QLatin1String qtBrokenX11("The X11 connection broke");
constexpr QLatin1String qtBrokenWayland("The Wayland connection broke");

} // namespace

DisplayLossReport::DisplayLossReport(std::ostream& errors) : errors_(errors) {
    [[maybe_unused]] DisplayLossReport* const before = current.exchange(this);
    assert(before == nullptr);
    previous_ = qInstallMessageHandler(&DisplayLossReport::filterQtMessage);
}

DisplayLossReport::~DisplayLossReport() {
    qInstallMessageHandler(previous_);
    current = nullptr;
}

void DisplayLossReport::report(std::string_view message) {
    if (reported_.exchange(true))
        return;
    errors_ << message << std::endl;
}

void DisplayLossReport::filterQtMessage(QtMsgType type, const QMessageLogContext& context,
                                        const QString& message) {
    DisplayLossReport* const report = current.load();
    if (!report)
        return;
    if (type == QtWarningMsg && message.startsWith(qtBrokenX11)) {
        report->report(
            "Kestrelbay: lost the connection to the X display: the connection to the X server was lost");
        return;
    }
    if (type == QtWarningMsg && message.startsWith(qtBrokenWayland)) {
        report->report("Kestrelbay: lost the connection to the Wayland compositor: the compositor closed the "
                       "connection");
        return;
    }
    if (report->previous_)
        report->previous_(type, context, message);
}

} // namespace kestrelbay
