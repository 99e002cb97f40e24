#pragma once

#include <optional>

namespace kestrelbay {

// Answers --help and --version, the only options the utility reads; every
// other argument is ignored. Returns the exit code when the process should
// end now, nothing when it should go on and run.
std::optional<int> answerCommandLine(int argc, char* argv[]);

} // namespace kestrelbay
