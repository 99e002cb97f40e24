#pragma once

#include <cstdio>
#include <cstdlib>

// A failed property of a fuzz target: print where, then abort so that both
// libFuzzer and the corpus replay report the input. Unlike assert it stays on
// in release builds, where the replay runs.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
