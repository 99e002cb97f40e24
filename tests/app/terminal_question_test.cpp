#include "app/terminal_question.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>

namespace kestrelbay {
namespace {

struct QuestionCase {
    const char* label;
    bool terminal;     // a pty, else a pipe
    std::string typed; // what is waiting to be read; \x04 is the terminal's end of input
    TerminalAnswer expected;
};

// Both ends of a pseudo-terminal: what the test types goes in at one end,
// the question's reader reads it at the other as from a keyboard.
struct Terminal {
    int controller = -1;
    int reader = -1;
    Terminal() {
        controller = posix_openpt(O_RDWR | O_NOCTTY);
        if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0)
            return;
        reader = open(ptsname(controller), O_RDWR | O_NOCTTY);
    }
    ~Terminal() {
        if (reader >= 0)
            close(reader);
        if (controller >= 0)
            close(controller);
    }
};

class TerminalQuestionTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(TerminalQuestionTest, AsksOnlyATerminalAndTakesOnlyAYes) {
    const QuestionCase& c = GetParam();
    Terminal terminal;
    int pipeEnds[2] = {-1, -1};
    int input = -1;
    int typedInto = -1;
    if (c.terminal) {
        ASSERT_GE(terminal.reader, 0);
        input = terminal.reader;
        typedInto = terminal.controller;
    } else {
        ASSERT_EQ(pipe(pipeEnds), 0);
        input = pipeEnds[0];
        typedInto = pipeEnds[1];
    }
    ASSERT_EQ(write(typedInto, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    std::ostringstream out;
    EXPECT_EQ(askOnTerminal(input, out, "Install? [y/N] "), c.expected);
    if (c.terminal) {
        EXPECT_EQ(out.str().rfind("Install? [y/N] ", 0), 0u) << out.str();
    } else {
        // Nobody is asked, and what waits in the pipe stays there for its reader.
        EXPECT_EQ(out.str(), "");
        std::string left(c.typed.size(), '\0');
        EXPECT_EQ(read(input, left.data(), left.size()), static_cast<ssize_t>(c.typed.size()));
        EXPECT_EQ(left, c.typed);
    }
    if (pipeEnds[0] >= 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
}

using enum TerminalAnswer;

INSTANTIATE_TEST_SUITE_P(Answers, TerminalQuestionTest,
                         ::testing::Values(QuestionCase{"TerminalY", true, "y\n", Yes},
                                           QuestionCase{"TerminalYesAnyCaseAndBlanks", true, "  YeS \n", Yes},
                                           QuestionCase{"TerminalN", true, "n\n", No},
                                           QuestionCase{"TerminalJustEnter", true, "\n", No},
                                           QuestionCase{"TerminalSomethingElse", true, "yesterday\n", No},
                                           QuestionCase{"TerminalEndOfInput", true, "\x04", No},
                                           QuestionCase{"PipeY", false, "y\n", NoTerminal},
                                           QuestionCase{"PipeEndOfInput", false, "", NoTerminal}),
                         [](const auto& param) { return std::string(param.param.label); });

// Ctrl+C at the question: the handler's pipe becomes readable. The question
// ends with a no, even with a yes typed but not yet read (the terminal drops
// a line on Ctrl+C anyway), and the signal's byte stays for whoever ends the
// process on it.
TEST(TerminalQuestion, ASignalWhileItWaitsIsANo) {
    Terminal terminal;
    ASSERT_GE(terminal.reader, 0);
    ASSERT_EQ(write(terminal.controller, "y\n", 2), 2);
    int signalled[2] = {-1, -1};
    ASSERT_EQ(pipe(signalled), 0);
    ASSERT_EQ(write(signalled[1], "\x02", 1), 1);
    std::ostringstream out;
    EXPECT_EQ(askOnTerminal(terminal.reader, out, "Install? [y/N] ", signalled[0]), TerminalAnswer::No);
    EXPECT_EQ(out.str(), "Install? [y/N] \n");
    char left = 0;
    EXPECT_EQ(read(signalled[0], &left, 1), 1);
    close(signalled[0]);
    close(signalled[1]);
}

} // namespace
} // namespace kestrelbay
