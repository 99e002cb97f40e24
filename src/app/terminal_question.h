#pragma once

#include <ostream>
#include <string>

namespace kestrelbay {

enum class TerminalAnswer { Yes, No, NoTerminal };

// Asks a yes/no question on out and reads the answer, one line, from input,
// but only when input is a terminal: a pipe or /dev/null may hold anything,
// and nobody is there to answer. "y" or "yes" (any case) is a yes; anything
// else, the end of input included, is a no.
TerminalAnswer askOnTerminal(int input, std::ostream& out, const std::string& question);

} // namespace kestrelbay
