/*
 * Puts a source's questions and failures to the user, and runs a started source under the Qt event
 * loop. The two ask functions reduce an alert or a terminal answer to yes or no, while
 * tellNoSource turns a choice without a source into messages and an exit status. runSource gives
 * the source handlers that pass its news to the front, runs the loop, then takes things down in
 * order.
 */
#include "app/source_run.h"

#include "app/terminal_question.h"
#include "ui/texts.h"

#include <QCoreApplication>

namespace kestrelbay {

bool askInAlert(Dialogs& dialogs, const SourceQuestion& question) {
    // The accepting button is first in the list, so any other result counts as a no.
    return dialogs.runAlert(Alert{question.title,
                                  question.details,
                                  AlertStyle::Informational,
                                  {question.accept, texts::cancel}}) == Dialogs::firstButton;
}

bool askInTerminal(int input, std::ostream& out, const SourceQuestion& question, int interrupt) {
    const std::string text =
        "Kestrelbay: " + question.title + "\n" + question.details + "\n" + question.accept + "? [y/N] ";
    switch (askOnTerminal(input, out, text, interrupt)) {
    case TerminalAnswer::Yes:
        return true;
    case TerminalAnswer::No:
        return false;
    // askOnTerminal returns this before it prints anything, so the question is written out below.
    case TerminalAnswer::NoTerminal:
        break;
    }
    out << "Kestrelbay: " << question.title << '\n'
        << question.details << "\nStandard input is not a terminal, so nobody was asked.\n"
        << std::flush;
    return false;
}

int tellNoSource(const SourceChoice& choice, std::ostream& errors, Dialogs* dialogs) {
    if (const auto* unsupported = std::get_if<SourceUnsupported>(&choice)) {
        errors << unsupported->message << std::flush;
        return unsupported->exitStatus;
    }
    // A choice holding a StartedSource must not come here: std::get would throw.
    const UserNeeded& needed = std::get<UserNeeded>(choice);
    errors << "Kestrelbay: " << needed.title << '\n' << needed.details << '\n' << std::flush;
    if (dialogs && !needed.justAnswered)
        dialogs->runAlert(Alert{needed.title, needed.details, AlertStyle::Warning, {texts::ok}});
    return needed.exitStatus;
}

int runSource(std::unique_ptr<ActivationSource> source, std::ostream& errors, const SourceFront& front) {
    bool lost = false;
    source->run({
        [&lost, &front](const std::string& message) {
            // Called without a check, so lost must be set; the front's other members may be empty.
            front.lost(message);
            lost = true;
            QCoreApplication::exit(1);
        },
        // The record and what shows it stay while the source tries again.
        [&errors, &front](const std::string& message) {
            errors << message << std::endl;
            if (front.paused)
                front.paused(message);
        },
        [&errors, &front](const std::string& message) {
            errors << message << std::endl;
            if (front.resumed)
                front.resumed(message);
        },
    });
    int status = 1;
    // exit() does nothing before the loop runs, so a source lost at once ends here.
    if (!lost) {
        if (front.running)
            front.running();
        status = QCoreApplication::exec();
    }
    if (front.stopObserving)
        front.stopObserving();
    // The handlers refer to the local lost, so the source has to go before this function's locals
    // do.
    source.reset();
    return status;
}

} // namespace kestrelbay
