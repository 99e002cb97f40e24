#include "app/command_line.h"
#include "app/display_loss.h"
#include "app/parvane_app.h"
#include "menubar/app_icon.h"
#include "platform/clock.h"
#include "platform/icu/icu_date_formatting.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_file_opener.h"
#include "platform/x11/x11_activation_source.h"
#include "platform/xdg/xdg_autostart_login_item.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[]) {
    using namespace kestrelbay;

    // A reader that closed our stdout must not take the whole utility down.
    std::signal(SIGPIPE, SIG_IGN);

    if (const std::optional<int> exitCode = answerCommandLine(argc, argv))
        return *exitCode;

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::cerr << "Kestrelbay needs an X11 session: DISPLAY is not set.\n";
        return 2;
    }
    std::string error;
    std::unique_ptr<X11ActivationSource> activations = X11ActivationSource::connect(nullptr, std::cerr, error);
    if (!activations) {
        std::cerr << "Kestrelbay needs an X11 session: cannot open display \"" << display << "\": " << error
                  << '\n';
        return 2;
    }

    DisplayLossReport displayLoss(std::cerr);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrelbay");
    QApplication::setApplicationVersion(KESTRELBAY_VERSION);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon());

    QSocketNotifier displayReadable(activations->fileDescriptor(), QSocketNotifier::Read);
    const auto drain = [&] {
        if (activations->dispatch())
            return true;
        displayLoss.report(activations->lastError());
        displayReadable.setEnabled(false);
        QApplication::exit(1);
        return false;
    };
    QObject::connect(&displayReadable, &QSocketNotifier::activated, drain);

    SystemClock clock;
    IcuDateFormatting dates;
    QtDialogs dialogs;
    QtFileOpener fileOpener;
    XdgAutostartLoginItem loginItem(QCoreApplication::applicationFilePath());
    ParvaneApp app(PlatformServices{*activations, clock, dates, dialogs, fileOpener, std::cout, loginItem});
    // Events may have queued before the notifier existed.
    if (!drain())
        return 1;
    return QApplication::exec();
}
