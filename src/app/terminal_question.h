#pragma once

#include <ostream>
#include <string>

namespace kestrelbay {

enum class TerminalAnswer { Yes, No, NoTerminal };

// Asks a yes/no question on out and reads the answer, one line, from input,
// but only when input is a terminal: a pipe or /dev/null may hold anything,
// and nobody is there to answer. "y" or "yes" (any case) is a yes; anything
// else, the end of input included, is a no. So is interrupt becoming
// readable (QuitOnSignals::caught: Ctrl+C at the question), which a read
// restarted after the signal would not notice; -1 for none.
TerminalAnswer askOnTerminal(int input, std::ostream& out, const std::string& question, int interrupt = -1);

} // namespace kestrelbay
