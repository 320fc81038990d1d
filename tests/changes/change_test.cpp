// Changes by name, run as a script runs them over a file of forty conferences with a
// new-file section, a file of blocks alone, a damaged file and no file at all: what
// KOVA.CFG and KOVA.BAK hold afterwards, byte for byte, the exit status and every line
// of standard error. The bytes expected are made here, line by line, from the fixture,
// never by the program's own code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"

namespace {

using Lines = std::vector<std::string>;

// The five answers follow from the number alone, so an expected line can be worked out by hand:
// conference 7 gives 7, 107, N, B, 70, and conference 40 gives 40, 140, Y, E, 400. The tag letter
// goes round A to F.
std::vector<std::string> block_answers(int conference) {
    return {std::to_string(conference), std::to_string(conference + 100),
            conference % 2 == 0 ? "Y" : "N",
            std::string(1, static_cast<char>('A' + conference % 6)),
            std::to_string(conference * 10)};
}

// Both ends are included, so blocks(1, 40) is forty blocks and blocks(1, 39) the same text without
// the last one.
std::string blocks(int first, int last) {
    std::string out;
    for (int n = first; n <= last; ++n)
        out += conference_block(block_answers(n));
    return out;
}

// These globals are built from one another and are set up from top to bottom, so their order
// matters: kSection needs kAnswers, kForty needs kSection, and kDamaged further down needs kForty.
const std::vector<std::string> kAnswers = new_file_answers("old ");
const std::string kSection = new_file(kAnswers);
const std::string kForty = kSection + blocks(1, 40);
const std::string kBlocksAlone = blocks(1, 5);

// The line of conference n's block (its place among the forty, from 1) that holds its
// entry k (0 CONF ... 4 NEXTMSG), the section's 25 lines before them.
std::size_t block_line(int n, int k, std::size_t section_lines = 25) {
    // A block is six lines: one that opens it, then the five entries. The 2 steps over the opening
    // line and makes the count start from 1. Conference 7's HUBNUM is on 25 + 36 + 2 + 1 = 64; the
    // opening line of a block is block_line(n, 0) - 1.
    return section_lines + 6 * static_cast<std::size_t>(n - 1) + 2 + static_cast<std::size_t>(k);
}

// The file's lines, each with its own line end.
Lines lines_with_ends(const std::string& file) {
    // Only an LF ends a line here, so a CR stays inside the line's text and joined gives back
    // exactly the bytes that were split.
    Lines lines;
    std::size_t from = 0;
    while (from < file.size()) {
        std::size_t lf = file.find('\n', from);
        // A last line without an LF runs to the end of the file instead of being lost.
        lf = lf == std::string::npos ? file.size() : lf + 1;
        lines.push_back(file.substr(from, lf - from));
        from = lf;
    }
    return lines;
}

// The inverse of lines_with_ends: it adds no line ends of its own.
std::string joined(const Lines& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line;
    return out;
}

// Line `number` (from 1) made `text`, its CR LF kept.
std::string with_line(const std::string& file, std::size_t number, const std::string& text) {
    Lines lines = lines_with_ends(file);
    // The line always gets CR LF, whatever it ended with before. A number past the end makes at()
    // throw, so a wrong line number stops the test instead of passing unseen.
    lines.at(number - 1) = text + "\r\n";
    return joined(lines);
}

std::string without_lines(const std::string& file, std::size_t first, std::size_t count) {
    Lines lines = lines_with_ends(file);
    lines.erase(lines.begin() + static_cast<long>(first - 1),
                lines.begin() + static_cast<long>(first - 1 + count));
    return joined(lines);
}

std::string main_line(std::size_t entry, const std::string& value) {
    return kMainKeys.at(entry) + value;
}
std::string conference_line(std::size_t entry, const std::string& value) {
    // Entries count from 0 in the order CONF, HUBNUM, an entry with Y or N, TAG and NEXTMSG, the
    // same order as block_answers and block_line's k.
    return kConferenceKeys.at(entry) + value;
}

// Conference 5's HUBNUM spaced otherwise, and an LF alone and a stray line elsewhere:
// KOVA would not read block 5, and --check says so; the rest is whole.
const std::string kDamaged = [] {
    // One blank is missing before the equals sign, so the key text differs while the value 105 is
    // still right.
    std::string file = with_line(kForty, block_line(5, 1), "  HUBNUM = 105");
    file = with_line(file, block_line(20, 3), "  TAG     = B");
    Lines lines = lines_with_ends(file);
    // Written straight into the list because with_line would put CR LF back. The lines already
    // carry their own ends, so only this one loses its CR.
    lines.at(block_line(20, 3) - 1) = "  TAG     = B\n";
    lines.insert(lines.begin() + static_cast<long>(block_line(30, 4)), "stray line\r\n");
    return joined(lines);
}();

std::string refused(const std::string& message) {
    // Refusals on a file that exists share this ending. The ones where there is no KOVA.CFG end
    // otherwise and are spelled out in their cases.
    return "zuzidez: " + message + "; KOVA.CFG is as it was\n";
}

// One run of the program: the files put in the directory, the arguments, and what must be there
// afterwards. `after` lists the whole expected set, so a case that expects no backup just leaves
// KOVA.BAK out. The defaults describe a change that succeeds without a word, so only refusals fill
// in the last two fields.
struct Case {
    const char* name;
    Files before;
    std::vector<std::string> arguments;
    Files after;
    int exit_status = 0;
    std::string errors = "";
};

// Built by a function so that both table-driven tests run the same cases: one compares bytes, the
// other puts the successful results through --check.
std::vector<Case> change_cases() {
    const Files forty = {{"KOVA.CFG", kForty}};
    const Files blocks_alone = {{"KOVA.CFG", kBlocksAlone}};
    const Files damaged = {{"KOVA.CFG", kDamaged}};
    // For changes to the forty-conference file only: the backup must be kForty itself, the bytes
    // from before the change. Cases that start from another file spell out both names.
    const auto changed = [&](const std::string& file) {
        return Files{{"KOVA.CFG", file}, {"KOVA.BAK", kForty}};
    };
    // Conference 3's second block comes after the forty, so it is block 41 by place: its CONF is
    // on 25 + 240 + 2 = 267, and the first one's on 39. The refusal must name both lines.
    const std::string twice = kForty + conference_block(block_answers(3));
    // Successful changes come first, then refusals, where `after` equals `before` and no KOVA.BAK
    // appears. In the damaged file, block 6 stands before the stray line and is found at its usual
    // place. Block 35 stands after it: its opening line would be 230 and is now 231, which is why
    // that case removes six lines from block_line(35, 0) without the usual - 1.
    return {
        {"a setting",
         forty,
         {"--set", "LOGFILE=D:\\KOVA.LOG"},
         changed(with_line(kForty, 7, main_line(4, "D:\\KOVA.LOG")))},
        {"a setting named in lower case, as --set=KEY=VALUE",
         forty,
         {"--set=append=N"},
         changed(with_line(kForty, 9, main_line(6, "N")))},
        {"the second import tag",
         forty,
         {"--set", "IMPORTTAG2=C,A new tagline"},
         changed(with_line(kForty, 16, main_line(13, "C,A new tagline")))},
        {"the sixth export tag emptied",
         forty,
         {"--set", "EXPORTTAG6="},
         changed(with_line(kForty, 25, main_line(22, "")))},
        {"a conference's hub number",
         forty,
         {"--set", "7.HUBNUM=999"},
         changed(with_line(kForty, block_line(7, 1), conference_line(1, "999")))},
        {"a conference renumbered",
         forty,
         {"--set", "7.CONF=700"},
         changed(with_line(kForty, block_line(7, 0), conference_line(0, "700")))},
        {"a conference added",
         forty,
         {"--add-conference=41,141,N,A,1"},
         changed(kForty + conference_block({"41", "141", "N", "A", "1"}))},
        {"a conference removed",
         forty,
         {"--remove-conference=7"},
         changed(without_lines(kForty, block_line(7, 0) - 1, 6))},
        {"the last conference removed",
         forty,
         {"--remove-conference=40"},
         changed(kSection + blocks(1, 39))},
        {"several changes, made together in their order",
         forty,
         {"--set", "APPEND=N", "--set", "3.TAG=Z", "--remove-conference=40",
          "--add-conference=50,5,Y,B,0", "--set", "50.NEXTMSG=9"},
         changed(with_line(with_line(kSection, 9, main_line(6, "N")) + blocks(1, 39),
                           block_line(3, 3), conference_line(3, "Z")) +
                 conference_block({"50", "5", "Y", "B", "9"}))},
        {"a renumbered conference named by its new number after",
         forty,
         {"--set", "7.CONF=77", "--set", "77.TAG=Q"},
         changed(with_line(with_line(kForty, block_line(7, 0), conference_line(0, "77")),
                           block_line(7, 3), conference_line(3, "Q")))},
        {"a value as it stands, blanks and 8-bit bytes kept",
         forty,
         {"--set", "PRIVNAME=  J\xf6rg  "},
         changed(with_line(kForty, 13, main_line(10, "  J\xf6rg  ")))},
        {"a value the same as before: nothing written", forty, {"--set", "APPEND=Y"}, forty},
        {"a file of blocks alone",
         blocks_alone,
         {"--set", "2.TAG=Q"},
         {{"KOVA.CFG", with_line(kBlocksAlone, block_line(2, 3, 0), conference_line(3, "Q"))},
          {"KOVA.BAK", kBlocksAlone}}},
        {"a damaged file, changed where it is whole",
         damaged,
         {"--set", "6.TAG=Q"},
         {{"KOVA.CFG", with_line(kDamaged, block_line(6, 3), conference_line(3, "Q"))},
          {"KOVA.BAK", kDamaged}}},
        {"a damaged file, a block removed after the damage",
         damaged,
         {"--remove-conference=35"},
         {{"KOVA.CFG", without_lines(kDamaged, block_line(35, 0), 6)}, {"KOVA.BAK", kDamaged}}},
        {"no file: a conference added makes one",
         {},
         {"--add-conference=1,12,N,A,1"},
         {{"KOVA.CFG", conference_block({"1", "12", "N", "A", "1"})}}},
        {"a file with a second name is changed in place",
         {{"KOVA.CFG", kForty}, {"other.cfg", kForty}},
         {"--set", "TTAG=Y"},
         {{"KOVA.CFG", with_line(kForty, 12, main_line(9, "Y"))},
          {"other.cfg", with_line(kForty, 12, main_line(9, "Y"))},
          {"KOVA.BAK", kForty}}},

        // Refused: the file as it was, and why.
        {"a value of the wrong kind",
         forty,
         {"--set", "APPEND=Yes"},
         forty,
         1,
         refused("--set APPEND=Yes: expected Y or N")},
        {"an empty value where KOVA wants a letter",
         forty,
         {"--set", "3.TAG="},
         forty,
         1,
         refused("--set 3.TAG=: expected one letter")},
        {"a hub number past 16 bits",
         forty,
         {"--set", "3.HUBNUM=65536"},
         forty,
         1,
         refused("--set 3.HUBNUM=65536: expected a whole number from 0 to 65535")},
        {"a control byte",
         forty,
         {"--set", "SYSTEM=WILD\tCAT"},
         forty,
         1,
         refused("--set SYSTEM=WILD\\x09CAT: control byte 0x09 in the value")},
        {"a line end in the value",
         forty,
         {"--set", "SYSTEM=A\r\nB"},
         forty,
         1,
         refused("--set SYSTEM=A\\x0D\\x0AB: control byte 0x0D in the value")},
        {"a value past the answer bound",
         forty,
         {"--set", "SYSTEM=" + std::string(4096, 'x')},
         forty,
         1,
         refused("--set SYSTEM=" + std::string(4096, 'x') +
                 ": the value is 4096 bytes long; an answer holds at most 4095")},
        {"a value at the answer bound is taken",
         forty,
         {"--set", "SYSTEM=" + std::string(4095, 'x')},
         changed(with_line(kForty, 3, main_line(0, std::string(4095, 'x'))))},
        {"a conference not in the file",
         forty,
         {"--set", "99.HUBNUM=1"},
         forty,
         1,
         refused("--set 99.HUBNUM=1: conference 99 is not in KOVA.CFG")},
        {"a conference removed that is not there",
         forty,
         {"--remove-conference=41"},
         forty,
         1,
         refused("--remove-conference=41: conference 41 is not in KOVA.CFG")},
        {"a conference added that is there",
         forty,
         {"--add-conference=7,1,N,A,1"},
         forty,
         1,
         refused("--add-conference=7,1,N,A,1: conference 7 is already in KOVA.CFG, on line " +
                 std::to_string(block_line(7, 0)))},
        {"a conference renumbered onto another",
         forty,
         {"--set", "7.CONF=8"},
         forty,
         1,
         refused("--set 7.CONF=8: conference 8 is already in KOVA.CFG, on line " +
                 std::to_string(block_line(8, 0)))},
        {"an added conference's answer of the wrong kind",
         forty,
         {"--add-conference=41,x,N,A,1"},
         forty,
         1,
         refused("--add-conference=41,x,N,A,1: HUBNUM is \"x\": expected a whole number from 0 "
                 "to 65535")},
        {"a conference in the file twice",
         {{"KOVA.CFG", twice}},
         {"--set", "3.TAG=Q"},
         {{"KOVA.CFG", twice}},
         1,
         refused("--set 3.TAG=Q: conference 3 is in KOVA.CFG 2 times, on lines " +
                 std::to_string(block_line(3, 0)) + " and " + std::to_string(block_line(41, 0)))},
        {"one change of several refused: none made",
         forty,
         {"--set", "APPEND=N", "--set", "7.CONF=8", "--remove-conference=40"},
         forty,
         1,
         refused("--set 7.CONF=8: conference 8 is already in KOVA.CFG, on line " +
                 std::to_string(block_line(8, 0)))},
        {"a file of blocks alone has no SYSTEM",
         blocks_alone,
         {"--set", "SYSTEM=X"},
         blocks_alone,
         1,
         refused("--set SYSTEM=X: KOVA.CFG has no SYSTEM: it holds conference blocks alone")},
        {"a block KOVA would not read, with --check's findings on it",
         damaged,
         {"--set", "5.TAG=Q"},
         damaged,
         1,
         refused("--set 5.TAG=Q: the block of conference 5 (lines " +
                 std::to_string(block_line(5, 0) - 1) + " to " + std::to_string(block_line(5, 4)) +
                 ") is not as KOVA reads it") +
             "KOVA.CFG:" + std::to_string(block_line(5, 1)) +
             ": \"  HUBNUM = 105\": expected the key text \"  HUBNUM  = \"\n"},
        {"an entry of the section not on its line",
         {{"KOVA.CFG", without_lines(kForty, 4, 1)}},
         {"--set", "QWKDIR=X"},
         {{"KOVA.CFG", without_lines(kForty, 4, 1)}},
         1,
         refused("--set QWKDIR=X: QWKDIR is not on line 5, where KOVA reads it") +
             "KOVA.CFG:4: WORK is missing before \"QWKDIR   = old 3\"\n"},
        // Without its header lines the section's entries stand two lines early, and the
        // second IMPORTTAG where the first belongs.
        {"a section without its header lines",
         {{"KOVA.CFG", without_lines(kForty, 1, 2)}},
         {"--set", "IMPORTTAG1=A,x"},
         {{"KOVA.CFG", without_lines(kForty, 1, 2)}},
         1,
         refused("--set IMPORTTAG1=A,x: IMPORTTAG1 is not on line 14, where KOVA reads it") +
             "KOVA.CFG:1: header line 1 and header line 2 are missing before \"SYSTEM   = old "
             "1\"\n"},
        {"no file to change",
         {},
         {"--set", "SYSTEM=X"},
         {},
         1,
         "zuzidez: --set SYSTEM=X: there is no KOVA.CFG; no KOVA.CFG was written\n"},
        {"no file to remove from",
         {},
         {"--remove-conference=1"},
         {},
         1,
         "zuzidez: --remove-conference=1: there is no KOVA.CFG; no KOVA.CFG was written\n"},
    };
}

// Whether --check finds nothing in the file.
bool checks_clean(const std::string& directory) {
    // The exit status alone is the answer here; problems_in reads the count from the output
    // instead.
    const ProgramRun check = run_without_terminal("", directory, false, {"--check"});
    return check.exit_status == 0;
}

void expect_case(const Case& c) {
    // Every case shares the assertions below, so without its name a failure would not tell which
    // case it belongs to.
    SCOPED_TRACE(c.name);
    TemporaryDirectory dir;
    make_files(dir.path(), c.before);
    if (c.before.count("other.cfg") != 0) {
        // The case needs one file with two names, and make_files was given two entries. The second
        // is taken away and made again as a hard link, so a program that replaced KOVA.CFG by a
        // new file would leave the old bytes in other.cfg and fail the case.
        std::remove(dir.file("other.cfg").c_str());
        ASSERT_EQ(link(dir.file("KOVA.CFG").c_str(), dir.file("other.cfg").c_str()), 0);
    }
    // The directory is the program's only input: no typed text is passed, and the arguments carry
    // the change.
    const ProgramRun run = run_without_terminal("", dir.path(), false, c.arguments);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.errors, c.errors);
    // Changes are silent on standard output, refused or not; whatever is said goes to standard
    // error.
    EXPECT_EQ(run.output, "");
    // Comparing the whole set checks the backup as well: it must be there after a change, and must
    // not be after a refusal or a change that alters nothing.
    EXPECT_EQ(files_in(dir.path()), c.after);
}

// Each case gets a directory of its own, so their order does not matter. A failed ASSERT inside
// expect_case leaves that case only, and the loop goes on to the next.
TEST(ChangeByName, EachChangeKeepsEveryOtherByte) {
    for (const Case& c : change_cases())
        expect_case(c);
}

// How many problems --check finds in `file`, by its summary line.
int problems_in(const std::string& file) {
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", file}});
    const ProgramRun check = run_without_terminal("", dir.path(), false, {"--check"});
    std::smatch summary;
    // The summary must be the last thing printed. Its count is "no", or digits, and "problem" may
    // stand in the singular.
    if (!std::regex_search(check.output, summary, std::regex("; (no|1|\\d+) problems?\n$")))
        return -1;
    // "no" has to be taken apart first, because stoi throws on a word without digits.
    return summary[1] == "no" ? 0 : std::stoi(summary[1]);
}

// --check finds nothing new in what the options write: nothing in what they make of a
// file it passes, and no more than it found before in a damaged one.
TEST(ChangeByName, CheckFindsNothingNewInWhatTheyWrite) {
    for (const Case& c : change_cases()) {
        // Refused changes write nothing, and without a file beforehand there is no earlier count
        // to compare with.
        if (c.exit_status != 0 || c.before.count("KOVA.CFG") == 0) continue;
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        // Only KOVA.CFG is made, so the case with a second name runs here on an ordinary file.
        make_files(dir.path(), {{"KOVA.CFG", c.before.at("KOVA.CFG")}});
        // Run afresh rather than taken from the case's `after`, so that --check reads the bytes
        // the program really wrote.
        ASSERT_EQ(run_without_terminal("", dir.path(), false, c.arguments).exit_status, 0);
        const int before = problems_in(c.before.at("KOVA.CFG"));
        // -1 means that no summary was found, and a comparison against it would mean nothing.
        ASSERT_GE(before, 0);
        // At most as many, not equally many: a change may take a problem away. For a file that had
        // none the bound is 0.
        EXPECT_LE(problems_in(read_bytes(dir.file("KOVA.CFG"))), before);
    }
}

// A new file from names alone, with no answer order to get wrong.
TEST(ChangeByName, NewWritesTheFileEntryOneWritesFromTheValuesGiven) {
    // Settings not named on the command line are expected as empty answers, so the new file still
    // has a line for every one of them.
    std::vector<std::string> empty(kNewFileAnswerCount, "");
    std::vector<std::string> some = empty;
    // The indexes are the entries' places in the section: SYSTEM is 0, APPEND is 6 and IMPORTTAG2
    // is 13. The comma in C,Third belongs to the one answer.
    some[0] = "WILDCAT3";
    some[6] = "Y";
    some[13] = "C,Third";
    const std::vector<std::string> arguments = {"--new",    "--set", "SYSTEM=WILDCAT3",   "--set",
                                                "APPEND=Y", "--set", "IMPORTTAG2=C,Third"};
    {
        SCOPED_TRACE("where there is no file");
        TemporaryDirectory dir;
        const ProgramRun run = run_without_terminal("", dir.path(), false, arguments);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        // There was nothing to replace, so no KOVA.BAK is expected beside the new file.
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", new_file(some)}}));
    }
    {
        SCOPED_TRACE("over forty conferences, which go to KOVA.BAK, and standard error says so");
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kForty}});
        // Copied, so that the shared arguments stay without the conference.
        std::vector<std::string> with_block = arguments;
        with_block.push_back("--add-conference=1,12,N,A,1");
        const ProgramRun run = run_without_terminal("", dir.path(), false, with_block);
        EXPECT_EQ(run.exit_status, 0);
        // A success that still speaks: replacing a whole file is announced, with the number of
        // conferences that went into the backup.
        EXPECT_EQ(run.errors,
                  "zuzidez: KOVA.CFG written: a new file; the old one, with its 40 conferences, is "
                  "KOVA.BAK\n");
        // The new file has one conference and none of the forty: --new starts from nothing and
        // merges nothing in.
        EXPECT_EQ(
            files_in(dir.path()),
            (Files{{"KOVA.CFG", new_file(some) + conference_block({"1", "12", "N", "A", "1"})},
                   {"KOVA.BAK", kForty}}));
    }
    {
        SCOPED_TRACE("a value of the wrong kind: nothing written");
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kForty}});
        const ProgramRun run =
            run_without_terminal("", dir.path(), false, {"--new", "--set", "VERBOSE=yes"});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.errors, refused("--set VERBOSE=yes: expected Y or N"));
        // The value is refused before the old file is touched: it keeps its name, and no backup is
        // made.
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kForty}}));
    }
}

// --list prints what --new, --set and --add-conference take: the file made again from
// its listing is the file, byte for byte.
TEST(ChangeByName, AListedFileMadeAgainFromItsListingIsTheSame) {
    std::vector<std::string> answers = kAnswers;
    // PRIVNAME is entry 10. Its value has an equals sign after the one that ends the key, so
    // reading it back must split at the first one only.
    answers[10] = "Sysop = me, \"quoted\"";  // "=", "," and quotes stand as they are
    const std::string file = new_file(answers) + blocks(1, 40);
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", file}});
    const ProgramRun list = run_without_terminal("", dir.path(), false, {"--list"});
    // An ASSERT, because everything below works on the listing; without one, more failures would
    // only hide this cause.
    ASSERT_EQ(list.exit_status, 0) << list.errors;
    EXPECT_EQ(list.errors, "");
    Lines listed;
    std::stringstream stream(list.output);
    for (std::string line; std::getline(stream, line);)
        listed.push_back(line);
    // One line for each of the 23 settings and each conference, 63 in all. It must hold before the
    // fixed indexes below are used.
    ASSERT_EQ(listed.size(), 23u + 40u);
    EXPECT_EQ(listed[0], "SYSTEM=" + answers[0]);
    EXPECT_EQ(listed[10], "PRIVNAME=" + answers[10]);
    EXPECT_EQ(listed[11], "IMPORTTAG1=" + answers[11]);
    EXPECT_EQ(listed[22], "EXPORTTAG6=" + answers[22]);
    // The settings fill indexes 0 to 22, so conference n is at 22 + n: the first at 23, the
    // fortieth at 62.
    EXPECT_EQ(listed[23], "CONFERENCE=1,101,N,B,10");
    EXPECT_EQ(listed[62], "CONFERENCE=40,140,Y,E,400");
    // The listing goes back in its own order, so the conferences are added in the order they had
    // in the file.
    std::vector<std::string> arguments = {"--new"};
    for (const std::string& line : listed) {
        if (line.starts_with("CONFERENCE=")) {
            // CONFERENCE= is 11 characters long; what follows is already the comma-separated list
            // that --add-conference takes.
            arguments.push_back("--add-conference=" + line.substr(11));
        } else {
            // The option and its KEY=VALUE go as two arguments, and the listed line is passed
            // whole. No shell splits it, so its blanks and quotes need no escaping.
            arguments.push_back("--set");
            arguments.push_back(line);
        }
    }
    // A second, empty directory, so that the result can come only from the listing and not from
    // the file that was listed.
    TemporaryDirectory again;
    const ProgramRun made = run_without_terminal("", again.path(), false, arguments);
    EXPECT_EQ(made.exit_status, 0) << made.errors;
    EXPECT_EQ(read_bytes(again.file("KOVA.CFG")), file);
}

// Reads single entries and whole listings, and checks after each run that the directory holds the
// same file and no backup. An entry is given only from where KOVA reads it, so a damaged block is
// reported, not guessed at.
TEST(ChangeByName, ListAndGetReadTheFileAndWriteNothing) {
    // An escape sequence put straight into SYSTEM's line. --set refuses control bytes, so such a
    // value has to be written into the file by the test.
    const std::string with_control = with_line(kForty, 3, main_line(0, "WILD\x1b[2JCAT"));
    // The fields are filled by position: name, file, arguments, output, errors, exit status.
    // `file` is not used by the case named "no file", and `output` is not compared in the one
    // whose name starts with "a damaged".
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
        int exit_status;
    } cases[] = {
        {"an entry", kForty, {"--get", "LOGFILE"}, kAnswers[4] + "\n", "", 0},
        {"a numbered tag, in lower case",
         kForty,
         {"--get", "exporttag3"},
         kAnswers[16] + "\n",
         "",
         0},
        {"a conference's entry", kForty, {"--get", "12.NEXTMSG"}, "120\n", "", 0},
        {"a conference not there",
         kForty,
         {"--get", "41.TAG"},
         "",
         "zuzidez: --get 41.TAG: 41.TAG is not in KOVA.CFG where KOVA reads it\n",
         1},
        {"SYSTEM in a file of blocks alone",
         kBlocksAlone,
         {"--get", "SYSTEM"},
         "",
         "zuzidez: --get SYSTEM: SYSTEM is not in KOVA.CFG where KOVA reads it\n",
         1},
        {"a byte that would reach the terminal as a control is quoted",
         with_control,
         {"--get", "SYSTEM"},
         "\"WILD\\x1B[2JCAT\"\n",
         "",
         0},
        {"a damaged block is left out of the listing, and said to be",
         kDamaged,
         {"--list"},
         "",
         "zuzidez: --list: 1 entry is not where KOVA reads it, and not listed; zuzidez --check "
         "names them\n",
         1},
        {"a file of blocks alone",
         kBlocksAlone,
         {"--list"},
         "CONFERENCE=1,101,N,B,10\nCONFERENCE=2,102,Y,C,20\nCONFERENCE=3,103,N,D,30\n"
         "CONFERENCE=4,104,Y,E,40\nCONFERENCE=5,105,N,F,50\n",
         "",
         0},
        {"no file", "", {"--list"}, "", "zuzidez: --list: there is no KOVA.CFG\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        // The case is known by its name, here and below, so renaming it would make an empty
        // KOVA.CFG instead of none.
        if (std::string(c.name) != "no file") make_files(dir.path(), {{"KOVA.CFG", c.file}});
        const ProgramRun run = run_without_terminal("", dir.path(), false, c.arguments);
        EXPECT_EQ(run.exit_status, c.exit_status);
        EXPECT_EQ(run.errors, c.errors);
        if (std::string(c.name).starts_with("a damaged")) {
            // The 62 lines are counted, not spelled out: 23 settings and every conference but the
            // fifth. So block 20 with its bare LF, and the blocks that the stray line pushed down,
            // are still listed.
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 23 + 39);
        } else {
            EXPECT_EQ(run.output, c.output);
        }
        if (std::string(c.name) != "no file") {
            // Reading must leave no trace: the same bytes, and no KOVA.BAK.
            EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", c.file}}));
        }
    }
}

// Runs --fix-line-ends over one file whose line ends are spoiled in different ways, and expects
// the same CR LF file back each time. The spoiled bytes must be kept in KOVA.BAK. Three
// conferences are enough, since only line ends are tested.
TEST(ChangeByName, FixLineEndsMakesEveryLineEndCRLFAndNothingElse) {
    const std::string crlf = kSection + blocks(1, 3);
    // Puts `end` in place of each CR LF. The ends used hold no dollar sign, which regex_replace
    // would read as a reference.
    const auto every = [&](const std::string& end) {
        return std::regex_replace(crlf, std::regex("\r\n"), end);
    };
    // Three neighbouring lines end in LF, in CR and in CR CR LF, and the rest keep CR LF, so the
    // kind of line end has to be found line by line and not once for the file.
    std::string mixed = crlf;
    mixed = std::regex_replace(mixed, std::regex("SYSTEM   = old 1\r\n"), "SYSTEM   = old 1\n");
    mixed = std::regex_replace(mixed, std::regex("WORK     = old 2\r\n"), "WORK     = old 2\r");
    mixed = std::regex_replace(mixed, std::regex("QWKDIR   = old 3\r\n"), "QWKDIR   = old 3\r\r\n");
    // The cut cases lose just their last line end: two bytes from the CR LF text, one from the LF
    // text. Both must come back whole. The end-of-file mark is not a line, so no line end is
    // expected after it.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"LF alone", every("\n"), crlf},
        {"CR alone", every("\r"), crlf},
        {"CR CR LF, as adding a CR to every LF leaves it", every("\r\r\n"), crlf},
        {"mixed", mixed, crlf},
        {"a cut last line gets its line end", crlf.substr(0, crlf.size() - 2), crlf},
        {"LF alone and a cut last line", every("\n").substr(0, every("\n").size() - 1), crlf},
        {"a DOS end-of-file mark after the last line stays", every("\n") + "\x1a", crlf + "\x1a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", c.before}});
        const ProgramRun run = run_without_terminal("", dir.path(), false, {"--fix-line-ends"});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        // The backup holds the file as it was, with its old line ends.
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", c.after}, {"KOVA.BAK", c.before}}));
        // Whether --check passes is asked only of files that end in a line end; the case with the
        // end-of-file mark is compared by its bytes alone.
        if (!c.after.ends_with("\x1a")) {
            EXPECT_TRUE(checks_clean(dir.path()));
        }
    }
    {
        SCOPED_TRACE("a file already right is not written");
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", crlf}});
        const ProgramRun run = run_without_terminal("", dir.path(), false, {"--fix-line-ends"});
        EXPECT_EQ(run.exit_status, 0);
        // With nothing to mend there is no new file, and so no backup that would push out an older
        // one.
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", crlf}}));
    }
    {
        SCOPED_TRACE("mended, then changed in the same run");
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", every("\n")}});
        // --set is given first, yet both take effect: the file comes out with CR LF throughout and
        // the new tag in conference 2.
        const ProgramRun run =
            run_without_terminal("", dir.path(), false, {"--set", "2.TAG=Q", "--fix-line-ends"});
        EXPECT_EQ(run.exit_status, 0) << run.errors;
        EXPECT_EQ(read_bytes(dir.file("KOVA.CFG")),
                  with_line(crlf, block_line(2, 3), conference_line(3, "Q")));
    }
}

// --restore puts KOVA.BAK back, the file it replaces becoming KOVA.BAK: the way back
// from any change, and a second one undoes the first.
TEST(ChangeByName, RestoreSwapsTheFileAndItsBackup) {
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kForty}});
    const std::string changed = with_line(kForty, 9, main_line(6, "N"));
    // A real change makes the backup, so the restore below works on what the program itself leaves
    // behind.
    ASSERT_EQ(run_without_terminal("", dir.path(), false, {"--set", "APPEND=N"}).exit_status, 0);
    ASSERT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", changed}, {"KOVA.BAK", kForty}}));
    // Two restores in a row. The first brings kForty back and keeps the changed file as the
    // backup; the second starts from that result and swaps them again.
    for (const auto& [cfg, bak] : {std::pair{kForty, changed}, std::pair{changed, kForty}}) {
        const ProgramRun run = run_without_terminal("", dir.path(), false, {"--restore"});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", cfg}, {"KOVA.BAK", bak}}));
    }
    {
        SCOPED_TRACE("no KOVA.BAK");
        TemporaryDirectory empty;
        make_files(empty.path(), {{"KOVA.CFG", kForty}});
        const ProgramRun run = run_without_terminal("", empty.path(), false, {"--restore"});
        EXPECT_EQ(run.exit_status, 1);
        // With no backup to put back the run fails, and the file keeps its bytes.
        EXPECT_EQ(run.errors, refused("--restore: there is no KOVA.BAK"));
        EXPECT_EQ(files_in(empty.path()), (Files{{"KOVA.CFG", kForty}}));
    }
    {
        SCOPED_TRACE("no KOVA.CFG: KOVA.BAK is put back, and stays");
        TemporaryDirectory only_backup;
        make_files(only_backup.path(), {{"KOVA.BAK", kForty}});
        const ProgramRun run = run_without_terminal("", only_backup.path(), false, {"--restore"});
        EXPECT_EQ(run.exit_status, 0);
        // There is no file to become the new backup, so KOVA.BAK is copied rather than moved, and
        // both names hold the same bytes.
        EXPECT_EQ(files_in(only_backup.path()),
                  (Files{{"KOVA.CFG", kForty}, {"KOVA.BAK", kForty}}));
    }
}

bool strace_runs() {
    // Tracing a trivial command shows more than finding strace would: in some containers it is
    // installed but may not trace. Both its trace and its errors are thrown away.
    return std::system("strace -qq -o /dev/null true 2>/dev/null") == 0;
}

// A change waits while another program holds KOVA.CFG's lock, as a dialogue's commit
// does, says so, and is made once the lock is let go.
TEST(ChangeByName, AChangeWaitsWhileAnotherProgramWritesTheFile) {
    if (std::system("flock -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no flock(1) here";
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kForty}});
    const auto started = std::chrono::steady_clock::now();
    // The background flock takes the lock, then makes .locked, and the loop waits for that file,
    // so the program cannot start before the lock is held. The lock goes after 0.6 seconds. The
    // program's exit status is saved before the wait for the background job, which would overwrite
    // it.
    const ProgramRun run = run_shell(
        "flock KOVA.CFG -c 'touch .locked; sleep 0.6' & while [ ! -e .locked ]; do sleep 0.01; "
        "done; \"$ZUZIDEZ\" --set APPEND=N 2> .errors; status=$?; wait; exit $status",
        dir.path());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_EQ(run.exit_status, 0);
    // The notice is the sign that the program met the lock. Nothing else may be said, since the
    // change then succeeds.
    EXPECT_EQ(read_bytes(dir.file(".errors")),
              "zuzidez: waiting for KOVA.CFG: another program is writing it (Ctrl-C stops the "
              "wait)\n");
    // .locked and .errors lie in the same directory but not in the expected set, so the comparison
    // relies on files_in passing over names that start with a dot.
    EXPECT_EQ(files_in(dir.path()),
              (Files{{"KOVA.CFG", with_line(kForty, 9, main_line(6, "N"))}, {"KOVA.BAK", kForty}}));
}

// Another program that writes KOVA.CFG after the change read it, before the change takes
// its place: the change is made again on what that program wrote, which is kept.
TEST(ChangeByName, AFileChangedAfterItWasReadIsReadAgain) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kForty}});
    // Conference 41, with the answers 41, 141, N, F, 410: a whole block, so the grown file is
    // still one that KOVA reads.
    const std::string added = conference_block(block_answers(41));
    // Kept in a file so that the shell can append it byte for byte with cat, without quoting its
    // line ends.
    write_bytes(dir.file(".added"), added);
    // The run reads the file under its first lock; the next, on its own new file, is
    // held back while the file grows.
    const ProgramRun run = run_shell(
        "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e trace=flock "
        "-e inject=flock:delay_enter=600000:when=2 \"$ZUZIDEZ\" --set APPEND=N 2> .errors & "
        "sleep 0.3; cat .added >> KOVA.CFG; wait $!",
        dir.path());
    // The delay is in microseconds: the second flock call waits 0.6 seconds, and the append comes
    // after 0.3, between the first read and that lock. Leak checking is switched off because it
    // cannot work in a traced process. strace passes on the exit status of the program it ran.
    EXPECT_EQ(run.exit_status, 0) << read_bytes(dir.file(".errors"));
    // Both files must hold the added conference: KOVA.CFG because the change was made again on the
    // grown file, and KOVA.BAK because the backup is what was really replaced, not what was read
    // first.
    EXPECT_EQ(files_in(dir.path()),
              (Files{{"KOVA.CFG", with_line(kForty + added, 9, main_line(6, "N"))},
                     {"KOVA.BAK", kForty + added}}));
}

}  // namespace
