// Scripts whose lines slipped out of step with the questions, run over a file of forty
// conferences and over no file at all: what KOVA.CFG and KOVA.BAK hold afterwards, the
// exit status and every line of standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"

namespace {

// The five answers of the add-conference dialogue in the order it asks for them, CONF first,
// PRIVATE third and NEXTMSG last: conference 41 gives 41, 141, N, A, 1. The closing 1 matters to
// the slips below: in a script out of step it can fall on the menu, where it starts a new file.
std::vector<std::string> block_answers(int conference) {
    return {std::to_string(conference), std::to_string(conference + 100), "N", "A", "1"};
}

// What the program should write for a conference. It shares block_answers with add_lines, which
// builds the input for it, so a change to the answers reaches both the script and the expected
// bytes.
std::string block(int conference) {
    return conference_block(block_answers(conference));
}

std::string blocks(int first, int last) {
    std::string out;
    for (int n = first; n <= last; ++n)
        out += block(n);
    return out;
}

// Each conference is six lines of input, the menu choice 2 and its five answers, so after
// add_lines(41, 41) the next menu choice is the script's seventh line. No exit choice is added; a
// caller that wants one appends "3\n".
std::string add_lines(int first, int last) {
    std::string out;
    for (int n = first; n <= last; ++n)
        out += add_input(block_answers(n));
    return out;
}

const std::string kForty = new_file(kWorkedExampleAnswers) + blocks(1, 40);

// Takes its own copy, so the shared answer lists stay whole. The position must be that of an
// existing answer, since erasing at the end is undefined.
std::vector<std::string> without(std::vector<std::string> answers, std::size_t at) {
    answers.erase(answers.begin() + static_cast<std::ptrdiff_t>(at));
    return answers;
}

// Differs from the worked example in two answers, enough for a test to tell which of two new files
// ended up as KOVA.CFG and which as KOVA.BAK. It has to be defined before kTwoNewFiles, which
// reads it while the constants are initialised in order.
const std::vector<std::string> kOtherAnswers = [] {
    std::vector<std::string> answers = kWorkedExampleAnswers;
    answers[0] = "SECOND";
    answers[10] = "THE OTHER SYSOP";
    return answers;
}();
// Empty answers still count as answers: this is a complete dialogue that writes a new file, unlike
// a script that runs out of lines.
const std::vector<std::string> kEmptyAnswers(kNewFileAnswerCount, "");

// The slips of a script, each the same over either directory.
const std::string kLineTooMany =
    add_lines(41, 41) + "2\n42\n142\nN\nN\nO\n1\n" + add_lines(43, 51) + "3\n";
const std::string kLineShort = add_lines(41, 41) + "2\n42\n142\nN\nA\n" + add_lines(43, 51) + "3\n";
const std::string kNewFileLineShort =
    create_input(without(kWorkedExampleAnswers, 10)) + add_lines(1, 2) + "3\n";
const std::string kWrongMenuLine = add_lines(41, 41) + "4\n" + add_lines(42, 42) + "3\n";
const std::string kLinesAfterExit = add_lines(41, 41) + "3\n" + add_lines(42, 42);
// The last two characters must stay the exit choice and its line end: the row with three new files
// cuts exactly those off to append another dialogue.
const std::string kTwoNewFiles =
    create_input(kWorkedExampleAnswers) + create_input(kOtherAnswers) + "3\n";

const std::string kOutOfKind =
    "NEXTMSG is \"O\": expected a whole number; the add-conference "
    "dialogue was not written and nothing after it was run\n";
// Holds only where the file moved aside is kForty itself. A script that adds a block before its
// new file moves 41 or more conferences and needs its own text.
const std::string kMovedAside =
    "zuzidez: KOVA.CFG written: a new file; the old one, with its 40 conferences, is KOVA.BAK\n";

struct Script {
    const char* name;
    std::string input;
    std::vector<std::string> arguments;
    // Over the forty conferences, then over no file: KOVA.CFG and KOVA.BAK after the run
    // (nullopt: no such file), its exit status and standard error; over no file standard
    // error is the same as over the forty unless it is given.
    struct After {
        std::optional<std::string> config;
        std::optional<std::string> backup;
        int exit_status;
        // Must be given in over_forty, which is read without a check; only over_none may leave it
        // out. The message can be shared because it counts lines of the script, not of KOVA.CFG.
        // Rows that move the forty aside give over_none an empty text, as no such notice is due
        // there.
        std::optional<std::string> errors = std::nullopt;
    };
    After over_forty;
    After over_none;
};

// Runs the script once in the directory as the caller prepared it, then compares files, exit
// status and standard error. The errors come separately from the After because its own may be
// nullopt.
void expect_after(const std::string& directory, const Script& script, const Script::After& after,
                  const std::string& errors, const std::string& over) {
    const ProgramRun run = run_without_terminal(script.input, directory, false, script.arguments);
    const std::string name = std::string(script.name) + ", over " + over;
    // A file expected to be absent is simply not entered, so a KOVA.BAK that should not exist
    // fails the comparison as surely as wrong bytes do.
    Files expected;
    if (after.config) expected["KOVA.CFG"] = *after.config;
    if (after.backup) expected["KOVA.BAK"] = *after.backup;
    EXPECT_EQ(files_in(directory), expected) << name;
    EXPECT_EQ(run.exit_status, after.exit_status) << name;
    EXPECT_EQ(run.errors, errors) << name;
}

TEST(ScriptOutOfStep, StopsBeforeItWritesAndKovaBakKeepsWhatTheRunFound) {
    // The state after one good block. Rows that go wrong later expect it because a stop refuses
    // only the dialogue at fault and keeps those already written.
    const std::string forty_and_41 = kForty + block(41);
    // With no file to begin with, adding a conference creates KOVA.CFG from the block alone,
    // without the new-file part that opens kForty.
    const std::string only_41 = block(41);
    const Script scripts[] = {
        {"a block with a line too many",
         kLineTooMany,
         {},
         {forty_and_41, std::nullopt, 1, "zuzidez: input line 12: " + kOutOfKind},
         {only_41, std::nullopt, 1}},
        {"a block a line short: the next block's 2 is its NEXTMSG, its 43 falls on the menu",
         kLineShort,
         {},
         {forty_and_41 + conference_block({"42", "142", "N", "A", "2"}), std::nullopt, 1,
          "zuzidez: input line 13: \"43\" is no menu choice; the input is out of step, nothing "
          "after line 12 was run\n"},
         {only_41 + conference_block({"42", "142", "N", "A", "2"}), std::nullopt, 1}},
        {"an entry-1 answer file a line short: the next line is the last EXPORTTAG",
         kNewFileLineShort,
         {},
         {kForty, std::nullopt, 1,
          "zuzidez: input line 24: EXPORTTAG is \"2\": expected a tag letter, a comma and the "
          "tagline; the new-file dialogue was not written and nothing after it was run\n"},
         {std::nullopt, std::nullopt, 1}},
        {"an entry-1 answer file a line short whose closing 3 becomes the last EXPORTTAG",
         create_input(without(kWorkedExampleAnswers, 10)) + "3\n",
         {},
         {kForty, std::nullopt, 1,
          "zuzidez: input line 24: EXPORTTAG is \"3\": expected a tag letter, a comma and the "
          "tagline; the new-file dialogue was not written and nothing after it was run\n"},
         {std::nullopt, std::nullopt, 1}},
        {"a line at the menu that chooses nothing",
         kWrongMenuLine,
         {},
         {forty_and_41, std::nullopt, 1,
          "zuzidez: input line 7: \"4\" is no menu choice; the input is out of step, nothing "
          "after line 6 was run\n"},
         {only_41, std::nullopt, 1}},
        {"the first line chooses nothing",
         "x\n" + add_lines(41, 41) + "3\n",
         {},
         {kForty, std::nullopt, 1,
          "zuzidez: input line 1: \"x\" is no menu choice; the input is out of step, nothing "
          "was run\n"},
         {std::nullopt, std::nullopt, 1}},
        {"a script that ends inside a block",
         add_lines(41, 41) + "2\n42\n142\n",
         {},
         {forty_and_41, std::nullopt, 1,
          "zuzidez: the add-conference dialogue did not finish; KOVA.CFG is as it was\n"},
         {only_41, std::nullopt, 1}},
        {"a script that ends inside its new file",
         "1\nWILDCAT3\n",
         {},
         {kForty, std::nullopt, 1,
          "zuzidez: the new-file dialogue did not finish; KOVA.CFG is as it was\n"},
         {std::nullopt, std::nullopt, 1,
          "zuzidez: the new-file dialogue did not finish; no KOVA.CFG was written\n"}},
        {"a menu line of blanks is not empty",
         add_lines(41, 41) + "  \n3\n",
         {},
         {forty_and_41, std::nullopt, 1,
          "zuzidez: input line 7: \"  \" is no menu choice; the input is out of step, nothing "
          "after line 6 was run\n"},
         {only_41, std::nullopt, 1}},
        {"lines after the exit choice",
         kLinesAfterExit,
         {},
         {forty_and_41, std::nullopt, 1,
          "zuzidez: input line 8: 6 lines after the exit choice were not read\n"},
         {only_41, std::nullopt, 1}},
        {"empty lines and an end-of-file mark after the exit choice",
         add_lines(41, 41) + "3\n\n\n\x1a",
         {},
         {forty_and_41, std::nullopt, 0, ""},
         {only_41, std::nullopt, 0}},
        {"two entry 1s in one run",
         kTwoNewFiles,
         {},
         {new_file(kOtherAnswers), kForty, 0, kMovedAside},
         {new_file(kOtherAnswers), new_file(kWorkedExampleAnswers), 0, ""}},
        {"three entry 1s in one run",
         kTwoNewFiles.substr(0, kTwoNewFiles.size() - 2) + create_input(kEmptyAnswers) + "3\n",
         {},
         {new_file(kEmptyAnswers), kForty, 0, kMovedAside},
         {new_file(kEmptyAnswers), new_file(kWorkedExampleAnswers), 0, ""}},
        {"empty lines between the blocks",
         add_lines(41, 41) + "\n" + add_lines(42, 42) + "\n\n3\n",
         {},
         {forty_and_41 + block(42), std::nullopt, 0, ""},
         {only_41 + block(42), std::nullopt, 0}},
        {"23 empty answers",
         create_input(kEmptyAnswers) + "3\n",
         {},
         {new_file(kEmptyAnswers), kForty, 0, kMovedAside},
         {new_file(kEmptyAnswers), std::nullopt, 0, ""}},
        {"an empty block",
         add_input({"", "", "", "", ""}) + "3\n",
         {},
         {kForty + conference_block({"", "", "", "", ""}), std::nullopt, 0, ""},
         {conference_block({"", "", "", "", ""}), std::nullopt, 0}},
        {"y, n and a tag letter in lower case",
         add_input({"41", "141", "y", "a", "1"}) + add_input({"42", "142", "n", "b", "7"}) + "3\n",
         {},
         {kForty + conference_block({"41", "141", "y", "a", "1"}) +
              conference_block({"42", "142", "n", "b", "7"}),
          std::nullopt, 0, ""},
         {conference_block({"41", "141", "y", "a", "1"}) +
              conference_block({"42", "142", "n", "b", "7"}),
          std::nullopt, 0}},
        {"free text with hidden bytes is written as it comes",
         create_input(without(kWorkedExampleAnswers, 0)).insert(2, "WILD\tCAT\x01\n") + "3\n",
         {},
         {[] {
              // The script drops the first answer and inserts this one at offset 2, just past the
              // "1\n" that chooses the new file, so the tab and the control byte arrive as the
              // first of the answers.
              std::vector<std::string> answers = kWorkedExampleAnswers;
              answers[0] = "WILD\tCAT\x01";
              return new_file(answers);
          }(),
          kForty, 0, kMovedAside},
         {[] {
              std::vector<std::string> answers = kWorkedExampleAnswers;
              answers[0] = "WILD\tCAT\x01";
              return new_file(answers);
          }(),
          std::nullopt, 0, ""}},
        {"a conference number past 16 bits",
         add_input({"65536", "1", "N", "A", "1"}) + "3\n",
         {},
         {kForty, std::nullopt, 1,
          "zuzidez: input line 2: CONF is \"65536\": expected a whole number from 0 to 65535; "
          "the add-conference dialogue was not written and nothing after it was run\n"},
         {std::nullopt, std::nullopt, 1}},
        {"a long wrong answer is quoted as --check quotes it",
         add_input({"41", "141", std::string(100, 'Y'), "A", "1"}) + "3\n",
         {},
         {kForty, std::nullopt, 1,
          "zuzidez: input line 4: PRIVATE is \"" + std::string(64, 'Y') +
              "\"... (100 bytes): expected Y or N; the add-conference dialogue was not written "
              "and nothing after it was run\n"},
         {std::nullopt, std::nullopt, 1}},
        {"a wrong answer longer than a line keeps is quoted with its whole length",
         add_input({"41", "141", "N", "A", std::string(5000, 'x')}) + "3\n",
         {},
         {kForty, std::nullopt, 1,
          "zuzidez: input line 6: NEXTMSG is \"" + std::string(64, 'x') +
              "\"... (5000 bytes): expected a whole number; the add-conference dialogue was "
              "not written and nothing after it was run\n"},
         {std::nullopt, std::nullopt, 1}},
    };
    // Each script runs twice, in two separate directories, so nothing the first run writes can
    // reach the second.
    for (const Script& script : scripts) {
        {
            TemporaryDirectory forty;
            make_files(forty.path(), {{"KOVA.CFG", kForty}});
            expect_after(forty.path(), script, script.over_forty, *script.over_forty.errors,
                         "forty conferences");
        }
        TemporaryDirectory none;
        expect_after(none.path(), script, script.over_none,
                     script.over_none.errors.value_or(*script.over_forty.errors), "no file");
    }
}

// What the menu makes of a script's lines when every answer is taken as typed: a line
// that chooses nothing is skipped, 1 takes the next 23 lines, 2 the next five, 3 ends
// it. Written out here from that rule alone, as the bytes an earlier run wrote.
struct AsTyped {
    std::optional<std::string> config;
    std::optional<std::string> backup;
    // Set at the first replacement of an existing file; from then on KOVA.BAK is left alone for
    // the rest of the run.
    bool backup_kept = false;
    int exit_status = 0;
};

// Text without a leading number gives 0, which chooses nothing, so N, A and an empty line are
// skipped just as 43 is.
int choice(const std::string& line) {
    return static_cast<int>(std::strtol(line.c_str(), nullptr, 10));
}

// A model of the menu to hold the program against: it walks the lines once, each either a choice
// or an answer, and returns the files and exit status that should result. A config of nullopt
// means there is no KOVA.CFG at the start.
AsTyped run_as_typed(const std::vector<std::string>& lines, std::optional<std::string> config) {
    AsTyped after;
    after.config = std::move(config);
    std::size_t at = 0;
    // Moves the shared position past the lines it takes. At the end of the input it returns fewer
    // than asked for, which is how the callers notice an unfinished dialogue.
    const auto take = [&](std::size_t count) {
        std::vector<std::string> answers;
        for (; answers.size() < count && at < lines.size(); ++at)
            answers.push_back(lines[at]);
        return answers;
    };
    while (at < lines.size()) {
        const int chosen = choice(lines[at++]);
        if (chosen == 3) {
            // Empty lines after the exit choice are harmless; one with text in it makes the exit
            // status 1, though the files stay as they are.
            for (; at < lines.size(); ++at)
                if (!lines[at].empty()) after.exit_status = 1;
            break;
        }
        if (chosen == 1) {
            const std::vector<std::string> answers = take(kNewFileAnswerCount);
            // An unfinished dialogue writes nothing but keeps what came before. The slip with a
            // line too many ends here: its third new file finds only block 51 and the exit choice,
            // 7 lines of the 23.
            if (answers.size() < kNewFileAnswerCount) return after.exit_status = 1, after;
            // This has to come before config is replaced and before backup_kept is updated. Over
            // no file, the first new file has nothing to move aside, so the second moves the first
            // one to KOVA.BAK; over the forty, the first moves the forty and the second moves
            // nothing.
            if (after.config && !after.backup_kept) after.backup = after.config;
            after.backup_kept = after.backup_kept || after.config.has_value();
            after.config = new_file(answers);
        } else if (chosen == 2) {
            const std::vector<std::string> answers = take(kConferenceAnswerCount);
            if (answers.size() < kConferenceAnswerCount) return after.exit_status = 1, after;
            after.config = after.config.value_or("") + conference_block(answers);
        }
    }
    return after;
}

// Splits "a\n\nb\n" into a, an empty line and b. The input must end in a line end, as the scripts
// here do: the position after the last one is then the size, which ends the loop.
std::vector<std::string> lines_in(const std::string& input) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = input.find('\n', at);
        lines.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Runs the same slips as the stopping test with --as-typed and expects the program to agree with
// run_as_typed, over the forty and over no file. Standard error is not compared, only shown when
// the exit status differs.
TEST(ScriptAsTyped, SlippedScriptsWriteWhatTheirLinesSay) {
    const struct {
        const char* name;
        std::string input;
    } scripts[] = {
        {"a block with a line too many", kLineTooMany},
        {"a block a line short", kLineShort},
        {"an entry-1 answer file a line short", kNewFileLineShort},
        {"a line at the menu that chooses nothing", kWrongMenuLine},
        {"two entry 1s", kTwoNewFiles},
        {"wrong kinds are taken", add_input({"x", "y", "z", "12", "O"}) + "3\n"},
    };
    for (const auto& script : scripts) {
        for (const bool over_forty : {true, false}) {
            TemporaryDirectory directory;
            if (over_forty) make_files(directory.path(), {{"KOVA.CFG", kForty}});
            const AsTyped expected =
                run_as_typed(lines_in(script.input),
                             over_forty ? std::optional<std::string>(kForty) : std::nullopt);
            const ProgramRun run =
                run_without_terminal(script.input, directory.path(), false, {"--as-typed"});
            const std::string name =
                std::string(script.name) + (over_forty ? ", over forty" : ", over no file");
            Files files;
            if (expected.config) files["KOVA.CFG"] = *expected.config;
            if (expected.backup) files["KOVA.BAK"] = *expected.backup;
            EXPECT_EQ(files_in(directory.path()), files) << name;
            EXPECT_EQ(run.exit_status, expected.exit_status) << name << ": " << run.errors;
        }
    }
}

// A block's extra line starts a new file twice within ten blocks. Taken as typed,
// KOVA.BAK still holds the forty conferences and the block the run added before.
TEST(ScriptAsTyped, ASlipThatStartsNewFilesTwiceLeavesTheFoundFileInKovaBak) {
    TemporaryDirectory directory;
    make_files(directory.path(), {{"KOVA.CFG", kForty}});
    // The first extra 1 takes 23 lines: blocks 42 to 44 and the first five lines of block 45. That
    // leaves the last line of block 45, another 1, on the menu, and the next new file starts.
    const std::string input = "2\n41\n141\nN\nN\nO\n1\n" + add_lines(42, 45) +
                              "2\n46\n146\nN\nN\nO\n1\n" + add_lines(47, 60) + "3\n";
    const ProgramRun run = run_without_terminal(input, directory.path(), false, {"--as-typed"});
    const std::string found_and_41 = kForty + conference_block({"41", "141", "N", "N", "O"});
    EXPECT_EQ(read_bytes(directory.file("KOVA.BAK")), found_and_41);
    // Position 0 means the notice comes first; further messages may follow it. The count is 41
    // because the block with the extra line was added before the first new file.
    EXPECT_EQ(run.errors.find("zuzidez: KOVA.CFG written: a new file; the old one, with its 41 "
                              "conferences, is KOVA.BAK\n"),
              0u)
        << run.errors;
}

// Written in place, the bytes a new file cuts always take KOVA.BAK's name first: the
// second new file of the run keeps the first there, not the file the run found.
TEST(ScriptOutOfStep, InPlaceTheBytesCutAreAlwaysKovaBak) {
    TemporaryDirectory directory;
    make_files(directory.path(), {{"KOVA.CFG", kForty}});
    // A second name for the same file shows that the program writes in place: had it put a fresh
    // file under KOVA.CFG, LINK would still hold the forty conferences. Without the link the test
    // would not reach this case, hence the assertion.
    ASSERT_EQ(link(directory.file("KOVA.CFG").c_str(), directory.file("LINK").c_str()), 0);
    const ProgramRun run = run_without_terminal(kTwoNewFiles, directory.path());
    // The same script over the forty without a link leaves kForty in KOVA.BAK; here it is the
    // first new file. LINK changes along with KOVA.CFG because both name one file.
    EXPECT_EQ(files_in(directory.path()), (Files{{"KOVA.CFG", new_file(kOtherAnswers)},
                                                 {"LINK", new_file(kOtherAnswers)},
                                                 {"KOVA.BAK", new_file(kWorkedExampleAnswers)}}));
    EXPECT_EQ(run.exit_status, 0);
    // There is one notice for two new files, the one about the forty conferences, although
    // KOVA.BAK no longer holds them at the end.
    EXPECT_EQ(run.errors, kMovedAside);
}

// A file with holes, as a power cut or another program can leave one: its conferences
// are counted as --check counts them, the holes' NULs read as no line end.
TEST(ScriptOutOfStep, TheConferencesMovedAsideAreCountedAsCheckCountsThem) {
    TemporaryDirectory directory;
    const std::string path = directory.file("KOVA.CFG");
    // Drops the two bytes of the block's opening line, so that nothing separates the CONF line
    // from the NULs before it.
    const std::string without_opening_line = block(42).substr(2);
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const auto put = [&](const std::string& bytes) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        };
        // A file system keeps holes in whole blocks: block 41 ends where one ends, and at
        // 2 MiB the CONF line's first byte is the first after the hole.
        put(kForty);
        // Writing after a seek past the end leaves a gap that reads as NULs. Block 41 still opens
        // with its own line end, which closes the line of NULs, so its CONF line is whole and it
        // is counted.
        std::fseek(file, static_cast<long>((1u << 20) + 4096 - block(41).size()), SEEK_SET);
        put(block(41));  // after a line of NULs
        std::fseek(file, 2 << 20, SEEK_SET);
        put(without_opening_line);  // its CONF line begins with the hole's NULs
        std::fclose(file);
        // Here truncate lengthens the file to 4 MiB, so it ends in a long run of NULs after the
        // last block.
        ASSERT_EQ(truncate(path.c_str(), 4 << 20), 0);
    }
    // This has to run before the new file is made, while KOVA.CFG still has its holes. The count
    // is 41: the forty and block 41, but not block 42, whose CONF line starts with NULs.
    const ProgramRun check = run_without_terminal("", directory.path(), false, {"--check"});
    EXPECT_NE(check.output.find("and 41 conferences;"), std::string::npos) << check.output;
    const ProgramRun run =
        run_without_terminal(create_input(kEmptyAnswers) + "3\n", directory.path());
    // The NULs at its end are cut before it is kept; the count is of what is kept.
    const std::size_t tail = (2u << 20) - without_opening_line.size();
    // The tail runs from the end of the last block, 2 MiB plus its size, to 4 MiB, which leaves 2
    // MiB less that size. The notice about it comes before the one about the new file.
    EXPECT_EQ(run.errors, "zuzidez: KOVA.CFG ended in " + std::to_string(tail) +
                              " NUL bytes after its last whole line, as an append cut short by "
                              "a power cut leaves it; they are cut off\n"
                              "zuzidez: KOVA.CFG written: a new file; the old one, with its 41 "
                              "conferences, is KOVA.BAK\n");
    EXPECT_EQ(run.exit_status, 0);
}

// A write refused while the script's input pauses inside a dialogue: the rest of that
// dialogue's answers, sent after the pause, are read and dropped, none of them taken for
// a menu choice (each would be out of step there), and the exit choice ends the run.
TEST(ScriptOutOfStep, AnswersAfterARefusedWriteAreDroppedNotChosen) {
    TemporaryDirectory directory;
    // Writes to /dev/full fail with "No space left on device", so the refusal needs no disk that
    // is really full.
    make_files(directory.path(), {{"KOVA.CFG", symlink_to("/dev/full")}});
    StartedProgram program(directory.path());
    const std::vector<std::string> answers = new_file_answers("full ");
    program.send("1\n" + lines_of({answers.begin(), answers.begin() + 3}));
    // Waiting until the program wants input again puts the pause inside the dialogue, after three
    // answers. Without it both parts could arrive together and be read as one.
    ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
    program.send(lines_of({answers.begin() + 3, answers.end()}));
    ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
    program.send("3\n");
    const ProgramRun run = program.wait();
    // The whole text is compared, so a single remaining answer taken for a menu choice would add a
    // message and fail. The exit choice ends the run but does not clear the failure: the status
    // stays 1.
    EXPECT_EQ(run.errors,
              "zuzidez: writing KOVA.CFG failed: No space left on device; KOVA.CFG is "
              "as it was\n");
    EXPECT_EQ(run.exit_status, 1);
}

TEST(ScriptOutput, AFullStandardOutputDoesNotStopTheDialogues) {
    TemporaryDirectory directory;
    // The input and the captured errors live apart from KOVA.CFG, so that the listing of the first
    // directory holds only what the program wrote.
    TemporaryDirectory elsewhere;
    make_files(directory.path(), {{"KOVA.CFG", kForty}});
    write_bytes(elsewhere.file("input"),
                add_lines(41, 42) + create_input(kOtherAnswers) + add_lines(1, 1) + "3\n");
    const ProgramRun run = run_shell("\"$ZUZIDEZ\" <'" + elsewhere.file("input") +
                                         "' >/dev/full 2>'" + elsewhere.file("errors") + "'",
                                     directory.path());
    // Each dialogue has done its work: blocks 41 and 42 went into the old file before it was moved
    // aside, and block 1 into the new one.
    EXPECT_EQ(files_in(directory.path()), (Files{{"KOVA.CFG", new_file(kOtherAnswers) + block(1)},
                                                 {"KOVA.BAK", kForty + blocks(41, 42)}}));
    // The status is 1 for the lost output alone, as both files are complete. The message about it
    // comes last, after the notice from the dialogues.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(read_bytes(elsewhere.file("errors")),
              "zuzidez: KOVA.CFG written: a new file; the old one, with its 42 conferences, is "
              "KOVA.BAK\n"
              "zuzidez: cannot write standard output: No space left on device\n");
}

}  // namespace
