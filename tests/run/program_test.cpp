// The whole program run unattended, with no terminal at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"

namespace {

class WithoutTerminal : public ::testing::Test {
  protected:
    TemporaryDirectory temporary_;
    const std::string& directory_ = temporary_.path();
};

// What `count` drawings of the menu send to redirected standard output.
std::string menus(int count) {
    std::string out;
    for (int n = 0; n < count; ++n)
        out += kMenuOutput;
    return out;
}

// What a script hears of a line at the menu that chooses no entry.
std::string no_menu_choice(int line, const std::string& quoted) {
    const std::string run =
        line == 1 ? std::string("was run") : "after line " + std::to_string(line - 1) + " was run";
    return "zuzidez: input line " + std::to_string(line) + ": \"" + quoted +
           "\" is no menu choice; the input is out of step, nothing " + run + "\n";
}

// A script's line that chooses no entry is an answer out of step with the questions: the
// run ends there, before it draws the menu again or says farewell. Taken as typed, such a
// line only draws the menu again, as the program always did. Either way the lines left
// after the exit choice were meant for something, and the script hears of them.
TEST_F(WithoutTerminal, MenuChoicesEndTheProgramAsTheyShould) {
    const std::string after_exit =
        "zuzidez: input line 2: 1 line after the exit choice was not read\n";
    const struct {
        const char* name;
        std::string input;
        std::string output;
        std::string errors;
        bool as_typed = false;
    } cases[] = {
        {"choice 3", "3\n", menus(1) + kFarewell, ""},
        {"empty input ends as choice 3 does", "", menus(1) + kFarewell, ""},
        {"input without a line end", "3", menus(1) + kFarewell, ""},
        {"empty lines draw the menu again", "\n\n3\n", menus(3) + kFarewell, ""},
        {"a blank before 3", " 3\n", menus(1) + kFarewell, ""},
        {"3 with a blank after it", "3 \n", menus(1) + kFarewell, ""},
        {"a leading 0 before 3", "03\n", menus(1) + kFarewell, ""},
        {"Ctrl-Z ends the input",
         "\x1a"
         "4\n4\n",
         menus(1) + kFarewell, ""},
        {"0", "0\n3\n", menus(1), no_menu_choice(1, "0")},
        {"4", "4\n3\n", menus(1), no_menu_choice(1, "4")},
        {"9", "9\n", menus(1), no_menu_choice(1, "9")},
        {"a letter", "x\n3\n", menus(1), no_menu_choice(1, "x")},
        {"a blank", " \n3\n", menus(1), no_menu_choice(1, " ")},
        {"a longer line is converted whole", "12\n 3\n", menus(1), no_menu_choice(1, "12")},
        {"a 16-bit wrap does not make choice 3", "65539\n", menus(1), no_menu_choice(1, "65539")},
        {"after empty lines", "\n\n0\n3\n", menus(3), no_menu_choice(3, "0")},
        {"the line before a Ctrl-Z",
         "4\x1a"
         "3\n",
         menus(1), no_menu_choice(1, "4")},
        {"a line after 3", "3\n4\n", menus(1) + kFarewell, after_exit},
        {"lines after 3, counted from the first that is not empty", "3\n\n4\n\n5\n",
         menus(1) + kFarewell,
         "zuzidez: input line 3: 2 lines after the exit choice were not read\n"},
        {"empty lines and a Ctrl-Z after 3",
         "3\n\n\n\x1a"
         "4\n",
         menus(1) + kFarewell, ""},
        {"unknown choices draw the menu again", "\n0\n4\n9\nx\n \n3\n", menus(7) + kFarewell, "",
         true},
        {"a longer line is converted whole, as typed", "12\n 3\n", menus(2) + kFarewell, "", true},
        {"a 16-bit wrap does not make a choice, as typed", "65539\n", menus(2) + kFarewell, "",
         true},
        {"end of input after other choices", "4\n", menus(2) + kFarewell, "", true},
        {"Ctrl-Z ends the input, as typed",
         "4\x1a"
         "4\n4\n",
         menus(2) + kFarewell, "", true},
        {"a line after 3, as typed", "3\n4\n", menus(1) + kFarewell, after_exit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = run_without_terminal(
            c.input, directory_, false,
            c.as_typed ? std::vector<std::string>{"--as-typed"} : std::vector<std::string>{});
        EXPECT_EQ(legible(run.output), legible(c.output));
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.exit_status, c.errors.empty() ? 0 : 1);
        EXPECT_TRUE(std::filesystem::is_empty(directory_)) << "wrote a file";
    }
}

// The line is cut at the bound and the rest of it thrown away, not read as lines of its
// own (each of which would choose 3). Checked, it is out of step, quoted by its start.
TEST_F(WithoutTerminal, AVeryLongLineIsNotAChoiceAndIsNotReadAgain) {
    const std::string input = std::string(50000, '3') + "\n3\n";
    const ProgramRun as_typed = run_without_terminal(input, directory_, false, {"--as-typed"});
    EXPECT_EQ(as_typed.output, menus(2) + kFarewell);
    EXPECT_EQ(as_typed.errors, "");
    EXPECT_EQ(as_typed.exit_status, 0);

    const ProgramRun checked = run_without_terminal(input, directory_);
    EXPECT_EQ(checked.output, menus(1));
    EXPECT_TRUE(
        checked.errors.starts_with("zuzidez: input line 1: \"" + std::string(64, '3') + "\"... ("))
        << checked.errors;
    EXPECT_TRUE(checked.errors.ends_with(
        " bytes) is no menu choice; the input is out of step, nothing was run\n"))
        << checked.errors;
    EXPECT_EQ(checked.exit_status, 1);
}

const std::string kVersion =
    "zuzidez 1.0\n"
    "Copyright (c) 2026 The ZUZIDEZ developers\n"
    "License MIT: this is free software; you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
const std::string kTryHelp = "Try 'zuzidez --help' for more information.\n";

enum class Answer { nothing, help, version, findings, menu };

// What --check says of the old file of the table below.
const std::string kFindingsOfTheOldFile =
    "KOVA.CFG:1: header line 1 and header line 2 are missing before \"SYSTEM   = OLD\"\n"
    "KOVA.CFG:1: WORK to EXPORTTAG (22 lines) are missing at the end of the file\n"
    "KOVA.CFG: a new-file section and no conferences; 2 problems\n";

void expect_answer(Answer answer, const std::string& output) {
    switch (answer) {
        case Answer::nothing:
            EXPECT_EQ(output, "");
            break;
        case Answer::help:
            EXPECT_TRUE(output.starts_with("Usage: zuzidez [-C DIR] [--as-typed]\n")) << output;
            for (const char* part : {"\n  -h, --help ", "\n  -V, --version ", "zuzidez(1)"})
                EXPECT_NE(output.find(part), std::string::npos) << part;
            break;
        case Answer::version:
            EXPECT_EQ(output, kVersion);
            break;
        case Answer::findings:
            EXPECT_EQ(output, kFindingsOfTheOldFile);
            break;
        case Answer::menu:
            EXPECT_EQ(output, kMenuOutput + kFarewell);
            break;
    }
}

std::string refused(const std::string& reason) {
    return "zuzidez: " + reason + "\n" + kTryHelp;
}

// Each case runs the program with its arguments (shell words) and standard output sent
// where the case says, "3" on standard input and an old KOVA.CFG in its directory: an
// answered or refused command line leaves that file as it was and draws no menu.
TEST(CommandLine, AnswersRefusesOrRunsTheMenu) {
    const struct {
        const char* arguments;
        Answer answer;
        std::string errors;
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
        {"-C absent --help", Answer::help, "", 0},  // answered before DIR is entered
        {"--check --help", Answer::help, "", 0},
        {"--", Answer::menu, "", 0},
        {"-C .", Answer::menu, "", 0},
        // Abbreviations, as long as they name one option.
        {"--hel", Answer::help, "", 0},
        {"--h", Answer::help, "", 0},
        {"--vers", Answer::version, "", 0},
        {"--v", Answer::version, "", 0},
        {"--chec", Answer::findings, "", 1},
        {"--c", Answer::findings, "", 1},
        {"--dir=. --check", Answer::findings, "", 1},
        {"--=x", Answer::nothing,
         refused("option '--=x' is ambiguous; possibilities: '--help' '--version' '--check' "
                 "'--list' '--get' '--set' '--add-conference' '--remove-conference' '--new' "
                 "'--fix-line-ends' '--restore' '--directory' '--as-typed'"),
         2},
        {"--a", Answer::nothing,
         refused("option '--a' is ambiguous; possibilities: '--add-conference' '--as-typed'"), 2},
        // A change that cannot be read, or asked beside what it cannot go with.
        {"--set APPEND", Answer::nothing, refused("--set APPEND: expected KEY=VALUE"), 2},
        {"--set=APPEND", Answer::nothing, refused("--set APPEND: expected KEY=VALUE"), 2},
        {"--set BOGUS=1", Answer::nothing,
         refused("--set BOGUS=1: no entry is named BOGUS (zuzidez --list names them)"), 2},
        {"--set IMPORTTAG7=A,x", Answer::nothing,
         refused("--set IMPORTTAG7=A,x: no entry is named IMPORTTAG7 (zuzidez --list names them)"),
         2},
        {"--set 65536.HUBNUM=1", Answer::nothing,
         refused(
             "--set 65536.HUBNUM=1: no entry is named 65536.HUBNUM (zuzidez --list names them)"),
         2},
        {"--set", Answer::nothing, refused("option '--set' requires an argument"), 2},
        {"--get SYSTEM.CONF", Answer::nothing,
         refused("--get SYSTEM.CONF: no entry is named SYSTEM.CONF (zuzidez --list names them)"),
         2},
        {"--add-conference=1,2", Answer::nothing,
         refused("--add-conference=1,2: expected CONF,HUBNUM,PRIVATE,TAG,NEXTMSG"), 2},
        {"--add-conference=1,2,N,A,1,7", Answer::nothing,
         refused("--add-conference=1,2,N,A,1,7: expected CONF,HUBNUM,PRIVATE,TAG,NEXTMSG"), 2},
        {"--remove-conference=x", Answer::nothing,
         refused("--remove-conference=x: expected a conference number from 0 to 65535"), 2},
        {"--list --set APPEND=Y", Answer::nothing, refused("--list cannot be given with --set"), 2},
        {"--new --check", Answer::nothing, refused("--check cannot be given with --new"), 2},
        {"--list --get APPEND", Answer::nothing, refused("--get cannot be given with --list"), 2},
        {"--check --list", Answer::nothing, refused("--list cannot be given with --check"), 2},
        {"--restore --new", Answer::nothing, refused("--restore cannot be given with --new"), 2},
        {"--set APPEND=Y --restore", Answer::nothing,
         refused("--restore cannot be given with --set"), 2},
        {"--list KOVA.CFG", Answer::nothing, refused("unexpected argument 'KOVA.CFG'"), 2},
        {"--set APPEND=Y x", Answer::nothing, refused("unexpected argument 'x'"), 2},
        // How a script's answers are taken does not stop the menu or what answers instead.
        {"--as-typed", Answer::menu, "", 0},
        {"--as", Answer::menu, "", 0},
        {"-C . --as-typed --", Answer::menu, "", 0},
        {"--as-typed --help", Answer::help, "", 0},
        {"--version --as-typed", Answer::version, "", 0},
        {"--as-typed --check", Answer::findings, "", 1},
        {"--as-typed=1", Answer::nothing, refused("option '--as-typed' doesn't allow an argument"),
         2},
        {"--as-typedx", Answer::nothing, refused("unrecognized option '--as-typedx'"), 2},
        {"--helpx", Answer::nothing, refused("unrecognized option '--helpx'"), 2},
        {"--bogus", Answer::nothing, refused("unrecognized option '--bogus'"), 2},
        {"--bogus --help", Answer::nothing, refused("unrecognized option '--bogus'"), 2},
        {"--bogus=1", Answer::nothing, refused("unrecognized option '--bogus=1'"), 2},
        {"--help=all", Answer::nothing, refused("option '--help' doesn't allow an argument"), 2},
        {"--vers=1", Answer::nothing, refused("option '--version' doesn't allow an argument"), 2},
        {"--directory", Answer::nothing, refused("option '--directory' requires an argument"), 2},
        {"--dir", Answer::nothing, refused("option '--directory' requires an argument"), 2},
        {"-C", Answer::nothing, refused("option requires an argument -- 'C'"), 2},
        {"-VC", Answer::version, "", 0},
        {"-hC", Answer::help, "", 0},
        {"-x", Answer::nothing, refused("invalid option -- 'x'"), 2},
        {"-xh", Answer::nothing, refused("invalid option -- 'x'"), 2},
        {"foo", Answer::nothing, refused("unexpected argument 'foo'"), 2},
        {"KOVA.CFG other", Answer::nothing, refused("unexpected argument 'KOVA.CFG'"), 2},
        {"-", Answer::nothing, refused("unexpected argument '-'"), 2},
        {"''", Answer::nothing, refused("unexpected argument ''"), 2},
        {"-- --help", Answer::nothing, refused("unexpected argument '--help'"), 2},
        {"-C . -", Answer::nothing, refused("unexpected argument '-'"), 2},
        // A DIR that cannot be entered is no usage error: no pointer to --help.
        {"-C absent", Answer::nothing,
         "zuzidez: cannot change to directory 'absent': No such file or directory\n", 2},
        {"-C KOVA.CFG --check", Answer::nothing,
         "zuzidez: cannot change to directory 'KOVA.CFG': Not a directory\n", 2},
        {"--help", Answer::nothing, "zuzidez: write error: No space left on device\n", 1,
         "/dev/full"},
        {"--version", Answer::nothing, "zuzidez: write error: No space left on device\n", 1,
         "/dev/full"},
        {"--help", Answer::nothing, "zuzidez: write error: Bad file descriptor\n", 1, "&-"},
        {"-V", Answer::nothing, "zuzidez: write error: Bad file descriptor\n", 1, "&-"},
        {"--check", Answer::nothing, "zuzidez: write error: Bad file descriptor\n", 2, "&-"},
        // The menu's screen is lost, and no answer with it.
        {"", Answer::nothing, "", 0, "&-"},
    };
    const std::string old_file = "SYSTEM   = OLD\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + (c.output_to ? " >" : "") +
                     (c.output_to ? c.output_to : ""));
        TemporaryDirectory work;
        TemporaryDirectory captured;
        write_bytes(work.file("KOVA.CFG"), old_file);
        write_bytes(captured.file("in"), "3\n");
        const std::string output_to = c.output_to ? c.output_to : captured.file("out");
        const ProgramRun run =
            run_shell(std::string("\"$ZUZIDEZ\" ") + c.arguments + " <" + captured.file("in") +
                          " >" + output_to + " 2>" + captured.file("errors"),
                      work.path());
        EXPECT_EQ(run.exit_status, c.exit_status);
        expect_answer(c.answer, read_bytes(captured.file("out")));
        EXPECT_EQ(read_bytes(captured.file("errors")), c.errors);
        EXPECT_EQ(read_bytes(work.file("KOVA.CFG")), old_file);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()), {}), 1)
            << "wrote a file";
    }
}

// -C DIR: the dialogues and --check work in DIR as if the program had started there,
// each DIR taken from the one before; one that cannot be entered stops the run before
// anything is asked. Run as a user whom permissions stop (65534 for root), for the
// directory that may not be searched.
TEST(CommandLine, TheDirectoryIsWhereTheRunWorks) {
    const std::vector<std::string> conference = {"1", "12", "N", "A", "1"};
    const std::string block = conference_block(conference);
    const std::string old_file = "SYSTEM   = OLD\r\n";
    const std::string dialogue = add_input(conference) + "3\n";
    TemporaryDirectory elsewhere;
    // What the dialogue's screen is, started in a directory of its own.
    const std::string screen_of_dialogue = run_without_terminal(dialogue, elsewhere.path()).output;
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        Files in_sub;  // sub, as the run leaves it
        std::string output;
        std::string errors;
        int exit_status;
    } cases[] = {
        {{"-C", "sub"}, dialogue, {{"KOVA.CFG", block}, {"deeper", kDirectoryEntry}}, "", "", 0},
        {{"-Csub"}, dialogue, {{"KOVA.CFG", block}, {"deeper", kDirectoryEntry}}, "", "", 0},
        {{"--directory=sub"},
         dialogue,
         {{"KOVA.CFG", block}, {"deeper", kDirectoryEntry}},
         "",
         "",
         0},
        {{"--directory", "sub"},
         dialogue,
         {{"KOVA.CFG", block}, {"deeper", kDirectoryEntry}},
         "",
         "",
         0},
        {{"-C", "sub", "-C", "deeper"}, dialogue, {{"deeper", kDirectoryEntry}}, "", "", 0},
        {{"-C", "sub", "--check"},
         "",
         {{"deeper", kDirectoryEntry}},
         "",
         "zuzidez: cannot read KOVA.CFG: No such file or directory\n",
         2},
        {{"-C", "sub/deeper", "--check", "../../KOVA.CFG"},
         "",
         {{"deeper", kDirectoryEntry}},
         "../../KOVA.CFG:1: header line 1 and header line 2 are missing before \"SYSTEM   = "
         "OLD\"\n"
         "../../KOVA.CFG:1: WORK to EXPORTTAG (22 lines) are missing at the end of the file\n"
         "../../KOVA.CFG: a new-file section and no conferences; 2 problems\n",
         "",
         1},
        {{"-C", "absent"},
         dialogue,
         {{"deeper", kDirectoryEntry}},
         "",
         "zuzidez: cannot change to directory 'absent': No such file or directory\n",
         2},
        {{"-C", "sub", "-C", "absent"},
         dialogue,
         {{"deeper", kDirectoryEntry}},
         "",
         "zuzidez: cannot change to directory 'absent': No such file or directory\n",
         2},
        {{"-C", "KOVA.CFG"},
         dialogue,
         {{"deeper", kDirectoryEntry}},
         "",
         "zuzidez: cannot change to directory 'KOVA.CFG': Not a directory\n",
         2},
        {{"-C", "unsearchable"},
         dialogue,
         {{"deeper", kDirectoryEntry}},
         "",
         "zuzidez: cannot change to directory 'unsearchable': Permission denied\n",
         2},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const std::string& a : c.arguments)
            words += a + " ";
        SCOPED_TRACE(words);
        TemporaryDirectory work;
        make_files(
            work.path(),
            {{"KOVA.CFG", old_file}, {"sub", kDirectoryEntry}, {"unsearchable", kDirectoryEntry}});
        make_files(work.file("sub"), {{"deeper", kDirectoryEntry}});
        for (const char* made : {"sub", "sub/deeper"})
            chmod(work.file(made).c_str(), 0777);  // for user 65534
        chmod(work.file("unsearchable").c_str(), 0666);
        const ProgramRun run = run_without_terminal(c.input, work.path(), true, c.arguments);
        chmod(work.file("unsearchable").c_str(), 0777);
        const bool menu_ran = c.exit_status == 0 && c.output.empty();
        EXPECT_EQ(run.output, menu_ran ? screen_of_dialogue : c.output);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.exit_status, c.exit_status);
        EXPECT_EQ(files_in(work.path()), (Files{{"KOVA.CFG", old_file},
                                                {"sub", kDirectoryEntry},
                                                {"unsearchable", kDirectoryEntry}}));
        EXPECT_EQ(files_in(work.file("sub")), c.in_sub);
        const bool deeper_written = c.arguments.size() == 4 && c.arguments[3] == "deeper";
        const Files in_deeper = deeper_written ? Files{{"KOVA.CFG", block}} : Files{};
        EXPECT_EQ(files_in(work.file("sub/deeper")), in_deeper);
    }
}

}  // namespace

namespace {

// Whether a line of standard error has the form of the program's messages: its name,
// then text in lower case, a first word in capitals (KOVA.CFG) being a name; or the
// pointer to --help that follows a refused command line.
bool has_the_form_of_a_message(const std::string& line) {
    if (line == "Try 'zuzidez --help' for more information.") return true;
    static const std::regex form("zuzidez: ([a-z]|[A-Z][A-Z0-9.]*[ :,]).*");
    return std::regex_match(line, form);
}

std::vector<std::string> lines_in(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

// One run for each kind of message the program writes to standard error: every line
// begins with the program's name and goes on in lower case, whatever the screen shows.
TEST(StandardError, EveryMessageBeginsWithTheNameAndGoesOnInLowerCase) {
    const std::string conference = add_input({"1", "12", "N", "A", "1"});
    const std::string new_file = create_input(new_file_answers("answer "));
    const struct {
        std::string command;  // "$ZUZIDEZ" is the program
        const char* said;     // a part of the message it is to give
    } cases[] = {
        {"\"$ZUZIDEZ\" --bogus", "unrecognized option"},
        {"\"$ZUZIDEZ\" -x", "invalid option"},
        {"\"$ZUZIDEZ\" --help=1", "doesn't allow an argument"},
        {"\"$ZUZIDEZ\" --=1", "is ambiguous"},
        {"\"$ZUZIDEZ\" --directory", "requires an argument"},
        {"\"$ZUZIDEZ\" -C", "option requires an argument"},
        {"\"$ZUZIDEZ\" extra", "unexpected argument"},
        {"\"$ZUZIDEZ\" -C absent", "cannot change to directory"},
        {"\"$ZUZIDEZ\" --check absent", "cannot read absent"},
        {"\"$ZUZIDEZ\" --check - <.", "cannot read standard input"},
        {"\"$ZUZIDEZ\" --help >/dev/full", "write error"},
        {"\"$ZUZIDEZ\" --version >&-", "write error"},
        {"printf '3\\n' | \"$ZUZIDEZ\" >/dev/full", "cannot write standard output"},
        {"\"$ZUZIDEZ\" <.", "cannot read standard input"},
        {"mkdir KOVA.CFG && printf '" + conference + "3\\n' | \"$ZUZIDEZ\"",
         "cannot write KOVA.CFG"},
        {"mkdir KOVA.BAK && echo old >KOVA.CFG && printf '" + new_file + "3\\n' | \"$ZUZIDEZ\"",
         "cannot keep the old KOVA.CFG as KOVA.BAK"},
        {"mkdir KOVA.CFG && printf '" + new_file + conference + "3\\n' | \"$ZUZIDEZ\"",
         "the dialogues sent after it were not run"},
        {"printf '1\\nsystem\\n' | \"$ZUZIDEZ\"",
         "the new-file dialogue did not finish; no KOVA.CFG was written"},
        {"printf '2\\n1\\n' | \"$ZUZIDEZ\"",
         "the add-conference dialogue did not finish; no KOVA.CFG was written"},
        {"echo old >KOVA.CFG && printf '2\\n1\\n' | \"$ZUZIDEZ\"", "KOVA.CFG is as it was"},
        // A limit of 512 bytes: the message fits, the long answer's block does not.
        {"ulimit -f 1; printf '" + add_input({"1", "12", "N", "A", std::string(600, '1')}) +
             "3\\n' | \"$ZUZIDEZ\"",
         "writing KOVA.CFG failed: File too large; no KOVA.CFG was written"},
        {"printf 'x\\n' | \"$ZUZIDEZ\"", "is no menu choice"},
        {"printf '2\\n1\\n12\\nO\\n' | \"$ZUZIDEZ\"", "expected Y or N"},
        {"printf '3\\n3\\n' | \"$ZUZIDEZ\"", "after the exit choice was not read"},
        {"printf '" + conference + new_file + "3\\n' | \"$ZUZIDEZ\"",
         "KOVA.CFG written: a new file; the old one, with its 1 conference, is KOVA.BAK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TemporaryDirectory dir;
        run_shell("{ " + c.command + "; } 2>.errors", dir.path());
        const std::string errors = read_bytes(dir.file(".errors"));
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        for (const std::string& line : lines_in(errors))
            EXPECT_TRUE(has_the_form_of_a_message(line)) << line;
    }
}

namespace {

std::string section_of(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t begin = text.find(from);
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find(to, begin) - begin);
}

// Roff source as its words read: no font changes, no macros, no blanks.
std::string as_read(const std::string& roff) {
    std::string text =
        std::regex_replace(roff, std::regex(R"(\\f[BIRP]|^\.[A-Z]+ ?)", std::regex::multiline), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\s+)"), "");
}

}  // namespace

// The manual page's OPTIONS and EXIT STATUS and README's paragraph on the command line
// name what --help names: each option, long and short, and each exit status.
TEST(CommandLine, TheDocumentsNameWhatHelpNames) {
    TemporaryDirectory dir;
    const std::string help = run_without_terminal("", dir.path(), false, {"--help"}).output;
    const std::filesystem::path readme_path = ZUZIDEZ_README;
    const std::string page = read_bytes((readme_path.parent_path() / "doc/zuzidez.1").string());
    const std::string options = as_read(section_of(page, ".SH OPTIONS", ".SH EXIT STATUS"));
    const std::string statuses = as_read(section_of(page, ".SH EXIT STATUS", ".SH ENVIRONMENT"));
    const std::string readme =
        section_of(read_bytes(readme_path.string()), "`zuzidez --help` (`-h`) prints", "\n\n");
    ASSERT_FALSE(options.empty());
    ASSERT_FALSE(statuses.empty());
    ASSERT_FALSE(readme.empty());
    const std::regex option_row(R"(\n  (-[A-Za-z])?,? +(--[a-z][a-z-]*)([= ][^ ]+)?  )");
    std::vector<std::string> long_names;
    for (std::sregex_iterator row(help.begin(), help.end(), option_row), end; row != end; ++row) {
        long_names.push_back((*row)[2]);
        const std::string long_name = (*row)[2];
        const std::string short_name = (*row)[1];
        EXPECT_NE(options.find(long_name), std::string::npos) << long_name;
        EXPECT_NE(readme.find(long_name), std::string::npos) << long_name;
        EXPECT_NE(options.find(short_name), std::string::npos) << short_name;
        EXPECT_NE(readme.find("`" + short_name), std::string::npos) << short_name;
    }
    EXPECT_EQ(long_names, (std::vector<std::string>{
                              "--help", "--version", "--check", "--list", "--get", "--set",
                              "--add-conference", "--remove-conference", "--new", "--fix-line-ends",
                              "--restore", "--directory", "--as-typed"}));
    const std::string exit_statuses = section_of(help, "Exit status:\n", "\n\n");
    const std::regex status_row(R"(\n  ([0-9][0-9+n]*) )");
    std::vector<std::string> listed;
    for (std::sregex_iterator row(exit_statuses.begin(), exit_statuses.end(), status_row), end;
         row != end; ++row) {
        listed.push_back((*row)[1]);
        EXPECT_NE(statuses.find((*row)[1]), std::string::npos) << (*row)[1];
        EXPECT_NE(readme.find((*row)[1]), std::string::npos) << (*row)[1];
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"0", "1", "2", "128+n", "0", "1", "2"}));
}

namespace {

// The columns where the text of the rows of a table in --help begins: right of a gap of
// two blanks or more, or at the first blank's end on a row that goes on from the one
// above.
std::vector<std::size_t> text_columns(const std::string& table) {
    std::vector<std::size_t> columns;
    for (const std::string& line : lines_in(table)) {
        if (!line.starts_with("  ")) continue;  // the title, a note below the rows
        const std::size_t first = line.find_first_not_of(' ');
        const std::size_t gap = line.find("  ", first);
        columns.push_back(gap == std::string::npos ? first : line.find_first_not_of(' ', gap));
    }
    return columns;
}

}  // namespace

// On a terminal of 80 columns too: no line is wrapped, none ends in the last column.
TEST(CommandLine, HelpShowsItsTablesInAlignedColumns) {
    TemporaryDirectory dir;
    const std::string help = run_without_terminal("", dir.path(), false, {"--help"}).output;
    for (const std::string& line : lines_in(help))
        EXPECT_LT(line.size(), 80U) << line;
    for (const char* title : {"\nOptions:\n", "\nExit status:\n"}) {
        SCOPED_TRACE(title);
        const std::vector<std::size_t> columns = text_columns(section_of(help, title, "\n\n"));
        ASSERT_FALSE(columns.empty());
        for (const std::size_t column : columns)
            EXPECT_EQ(column, columns.front());
    }
}
