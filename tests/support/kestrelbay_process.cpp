#include "kestrelbay_process.h"

namespace kestrelbay::testing {

ChildProcess startKestrelbay(ChildProcess::Options options) {
    options.readOutput = true;
    return ChildProcess({KESTRELBAY_BINARY}, options);
}

} // namespace kestrelbay::testing
