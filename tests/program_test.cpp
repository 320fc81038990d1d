// The whole program run unattended, with no terminal at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "run_program.hpp"

namespace {

// What one drawing of the menu sends to redirected standard output.

class WithoutTerminal : public ::testing::Test {
  protected:
    // Must stay above directory_, whose initialiser uses it, as members are initialised in order
    // of declaration. Each TEST_F gets a new fixture and so a new directory, but the cases inside
    // one test share it.
    TemporaryDirectory temporary_;
    const std::string& directory_ = temporary_.path();
};

TEST_F(WithoutTerminal, MenuChoicesEndTheProgramAsTheyShould) {
    const struct {
        const char* name;
        std::string input;
        // How often the menu is drawn: once for each choice read, the final 3 included, and once
        // more if the input ends without a 3. So "4\n" gives two, and empty input one.
        int menus;
    } cases[] = {
        {"choice 3", "3\n", 1},
        {"empty input ends as choice 3 does", "", 1},
        {"input without a line end", "3", 1},
        {"unknown choices draw the menu again", "\n0\n4\n9\nx\n \n3\n", 7},
        {"a longer line is converted whole", "12\n 3\n", 2},
        {"a 16-bit wrap does not make a choice", "65539\n", 2},
        {"end of input after other choices", "4\n", 2},
        {"Ctrl-Z ends the input",
         "4\x1a"
         "4\n4\n",
         2},
        {"lines after 3 are not read", "3\n4\n", 1},
    };
    for (const auto& c : cases) {
        const ProgramRun run = run_without_terminal(c.input, directory_);
        // The whole output is compared, so a menu too many or too few fails. 65539 is 65536 + 3:
        // cut to 16 bits it would be choice 3 and end after one menu, not two.
        std::string expected;
        for (int n = 0; n < c.menus; ++n)
            expected += kMenuOutput;
        expected += kFarewell;
        EXPECT_EQ(run.output, expected) << c.name;
        EXPECT_EQ(run.exit_status, 0) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(directory_)) << c.name << ": wrote a file";
    }
}

TEST_F(WithoutTerminal, AVeryLongLineIsNotAChoiceAndIsNotReadAgain) {
    // The long line uses up one menu and the 3 after it the second. If its tail were read as
    // further lines, the number of menus would differ.
    const ProgramRun run = run_without_terminal(std::string(50000, '3') + "\n3\n", directory_);
    EXPECT_EQ(run.output, kMenuOutput + kMenuOutput + kFarewell);
    EXPECT_EQ(run.exit_status, 0);
}

// Compared byte for byte, so a change to the program's version text has to be made here too.
const std::string kVersion =
    "zuzidez 1.0\n"
    "Copyright (c) 2026 The ZUZIDEZ developers\n"
    "License MIT: this is free software; you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
const std::string kTryHelp = "Try 'zuzidez --help' for more information.\n";

enum class Answer { nothing, help, version, menu };

void expect_answer(Answer answer, const std::string& output) {
    switch (answer) {
        case Answer::nothing:
            EXPECT_EQ(output, "");
            break;
        case Answer::help:
            // Help is matched only by its first line and a few parts, which leaves the rest of its
            // wording free to change.
            EXPECT_TRUE(output.starts_with("Usage: zuzidez [OPTION]\n")) << output;
            for (const char* part : {"\n  -h, --help ", "\n  -V, --version ", "zuzidez(1)"})
                EXPECT_NE(output.find(part), std::string::npos) << part;
            break;
        case Answer::version:
            EXPECT_EQ(output, kVersion);
            break;
        case Answer::menu:
            // One menu, since the only input is a 3.
            EXPECT_EQ(output, kMenuOutput + kFarewell);
            break;
    }
}

// Each case runs the program with its arguments (shell words) and standard output sent
// where the case says, "3" on standard input and an old KOVA.CFG in its directory: an
// answered or refused command line leaves that file as it was and draws no menu.
TEST(CommandLine, AnswersRefusesOrRunsTheMenu) {
    // Options are found after other arguments too, so "KOVA.CFG --help" gives help, but "--" ends
    // them and turns a following --help into an unexpected argument.
    const struct {
        const char* arguments;
        Answer answer;
        std::string errors;
        // 0 for an answer or a finished menu, 2 for a refused command line, 1 when the answer
        // could not be written.
        int exit_status;
        const char* output_to = nullptr;  // instead of a file: "/dev/full", "&-" (closed)
    } cases[] = {
        {"--help", Answer::help, "", 0},
        {"-h", Answer::help, "", 0},
        {"--version", Answer::version, "", 0},
        {"-V", Answer::version, "", 0},
        {"--version --help", Answer::version, "", 0},  // the first one answers
        {"-Vh", Answer::version, "", 0},
        {"--help --bogus", Answer::help, "", 0},  // nothing after it is looked at
        {"KOVA.CFG --help", Answer::help, "", 0},
        {"--", Answer::menu, "", 0},
        {"--bogus", Answer::nothing, "zuzidez: unrecognized option '--bogus'\n" + kTryHelp, 2},
        {"--bogus --help", Answer::nothing, "zuzidez: unrecognized option '--bogus'\n" + kTryHelp,
         2},
        {"--hel", Answer::nothing, "zuzidez: unrecognized option '--hel'\n" + kTryHelp, 2},
        {"--bogus=1", Answer::nothing, "zuzidez: unrecognized option '--bogus=1'\n" + kTryHelp, 2},
        {"--help=all", Answer::nothing,
         "zuzidez: option '--help' doesn't allow an argument\n" + kTryHelp, 2},
        {"-x", Answer::nothing, "zuzidez: invalid option -- 'x'\n" + kTryHelp, 2},
        {"-xh", Answer::nothing, "zuzidez: invalid option -- 'x'\n" + kTryHelp, 2},
        {"foo", Answer::nothing, "zuzidez: unexpected argument 'foo'\n" + kTryHelp, 2},
        {"KOVA.CFG other", Answer::nothing, "zuzidez: unexpected argument 'KOVA.CFG'\n" + kTryHelp,
         2},
        {"-", Answer::nothing, "zuzidez: unexpected argument '-'\n" + kTryHelp, 2},
        {"''", Answer::nothing, "zuzidez: unexpected argument ''\n" + kTryHelp, 2},
        {"-- --help", Answer::nothing, "zuzidez: unexpected argument '--help'\n" + kTryHelp, 2},
        {"--help", Answer::nothing, "zuzidez: write error: No space left on device\n", 1,
         "/dev/full"},
        {"--version", Answer::nothing, "zuzidez: write error: No space left on device\n", 1,
         "/dev/full"},
        // A closed standard output is /dev/null from the start: nothing to fail on.
        {"--version", Answer::nothing, "", 0, "&-"},
    };
    const std::string old_file = "SYSTEM   = OLD\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + (c.output_to ? " >" : "") +
                     (c.output_to ? c.output_to : ""));
        TemporaryDirectory work;
        // Input and captured output live apart from the work directory, or they would upset the
        // count of its entries below.
        TemporaryDirectory captured;
        write_bytes(work.file("KOVA.CFG"), old_file);
        write_bytes(captured.file("in"), "3\n");
        const std::string output_to = c.output_to ? c.output_to : captured.file("out");
        // The arguments stay unquoted so that the shell splits them: '' arrives as one empty
        // argument. After " >", "&-" makes ">&-", which closes standard output.
        const ProgramRun run =
            run_shell(std::string("\"$ZUZIDEZ\" ") + c.arguments + " <" + captured.file("in") +
                          " >" + output_to + " 2>" + captured.file("errors"),
                      work.path());
        EXPECT_EQ(run.exit_status, c.exit_status);
        // When output_to is set, the shell never creates "out", and these cases rely on reading
        // the absent file as empty.
        expect_answer(c.answer, read_bytes(captured.file("out")));
        EXPECT_EQ(read_bytes(captured.file("errors")), c.errors);
        EXPECT_EQ(read_bytes(work.file("KOVA.CFG")), old_file);
        // The empty braces stand for the end iterator. One entry means KOVA.CFG alone, with no
        // KOVA.BAK beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()), {}), 1)
            << "wrote a file";
    }
}

}  // namespace
