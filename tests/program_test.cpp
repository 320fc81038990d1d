// The whole program run unattended, with no terminal at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_program.hpp"

namespace {

// What one drawing of the menu sends to redirected standard output.
const std::string kMenuOutput = "\r\n\r\n\r\n\nENTER A NUMBER ->";
const std::string kFarewell = "Returning To Your Environment\n";

class WithoutTerminal : public ::testing::Test {
  protected:
    TemporaryDirectory temporary_;
    const std::string& directory_ = temporary_.path();
};

TEST_F(WithoutTerminal, MenuChoicesEndTheProgramAsTheyShould) {
    const struct {
        const char* name;
        std::string input;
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
    const ProgramRun run = run_without_terminal(std::string(50000, '3') + "\n3\n", directory_);
    EXPECT_EQ(run.output, kMenuOutput + kMenuOutput + kFarewell);
    EXPECT_EQ(run.exit_status, 0);
}

TEST_F(WithoutTerminal, HelpAndVersionAnswerAndTouchNothing) {
    const struct {
        std::vector<std::string> arguments;
        std::string starts;
    } cases[] = {
        {{"--help"}, "Usage: zuzidez [--help | --version]\n"},
        {{"--version"}, "zuzidez 1.0\n"},
        {{"other", "--version"}, "zuzidez 1.0\n"},
        {{"--version", "--help"}, "Usage: zuzidez"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = run_without_terminal("1\n", directory_, false, c.arguments);
        EXPECT_EQ(run.output.substr(0, c.starts.size()), c.starts);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_TRUE(std::filesystem::is_empty(directory_));
    }
    EXPECT_NE(run_without_terminal("", directory_, false, {"--help"}).output.find("zuzidez(1)"),
              std::string::npos);
}

TEST_F(WithoutTerminal, OtherArgumentsAreIgnored) {
    const ProgramRun run =
        run_without_terminal("3\n", directory_, false, {"-x", "KOVA.CFG", "--hel"});
    EXPECT_EQ(run.output, kMenuOutput + kFarewell);
    EXPECT_EQ(run.exit_status, 0);
}

}  // namespace
