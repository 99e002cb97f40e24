#include "quit_on_signals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace kestrelbay {
namespace {

int pipeFds[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGINT};

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // Non-blocking: with the pipe full a quit is already on its way.
    [[maybe_unused]] const ssize_t ignored = write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitOnSignals::QuitOnSignals() {
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        sigaction(signalNumber, &action, nullptr);
}

void QuitOnSignals::endEventLoopOnSignal() {
    // A byte already in the pipe makes it readable at once: the loop ends as soon as it runs.
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [] {
        char bytes[16];
        while (read(pipeFds[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
}

int QuitOnSignals::caught() const {
    return pipeFds[0];
}

std::unique_ptr<QSocketNotifier> QuitOnSignals::closeDialogOnSignal() const {
    auto notifier = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    QSocketNotifier* const closer = notifier.get();
    // The byte stays in the pipe: once is enough, and the process ends on the answer.
    QObject::connect(closer, &QSocketNotifier::activated, closer, [closer] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            closer->setEnabled(false);
            dialog->close();
        }
    });
    return notifier;
}

void QuitOnSignals::stop() {
    if (pipeFds[0] < 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        sigaction(signalNumber, &action, nullptr);
    notifier_.reset();
    for (int& fd : pipeFds)
        close(std::exchange(fd, -1));
}

QuitOnSignals::~QuitOnSignals() {
    stop();
}

} // namespace kestrelbay
