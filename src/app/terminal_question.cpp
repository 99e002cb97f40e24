#include "app/terminal_question.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace kestrelbay {
namespace {

// An answer longer than this is no "yes"; the rest of the line is still read.
constexpr std::size_t longestAnswer = 16;

} // namespace

TerminalAnswer askOnTerminal(int input, std::ostream& out, const std::string& question, int interrupt) {
    if (!isatty(input))
        return TerminalAnswer::NoTerminal;
    out << question << std::flush;
    std::string answer;
    char c = 0;
    for (;;) {
        pollfd waits[2] = {{input, POLLIN, 0}, {interrupt, POLLIN, 0}};
        if (poll(waits, interrupt >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            out << '\n' << std::flush;
            return TerminalAnswer::No;
        }
        // Left unread: whoever ends the process on the signal still sees it.
        if (waits[1].revents != 0) {
            out << '\n' << std::flush;
            return TerminalAnswer::No;
        }
        const ssize_t got = read(input, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // The end of input leaves the cursor after the question.
            out << '\n' << std::flush;
            return TerminalAnswer::No;
        }
        if (c == '\n')
            break;
        if (answer.size() < longestAnswer)
            answer.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    const auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
    answer.erase(answer.begin(), std::find_if_not(answer.begin(), answer.end(), blank));
    answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), blank).base(), answer.end());
    return answer == "y" || answer == "yes" ? TerminalAnswer::Yes : TerminalAnswer::No;
}

} // namespace kestrelbay
