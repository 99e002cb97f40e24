#include "kestrelbay_process.h"

namespace kestrelbay::testing {

ChildProcess startKestrelbay(ChildProcess::Options options, const std::vector<std::string>& arguments) {
    options.readOutput = true;
    std::vector<std::string> argv{KESTRELBAY_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ChildProcess(argv, options);
}

} // namespace kestrelbay::testing
