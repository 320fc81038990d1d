// KOVA.CFG byte for byte, written by the whole program run from a script.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"

namespace {

// 42 bytes with the CR LF. second_header_line skips exactly this many bytes, and the size checks
// below count on the same number.
const std::string kFirstHeaderLine = "; KOVA.CFG File Created By: ZUZIDEZ V1.0\r\n";

using Answers = std::vector<std::string>;

Answers empty(std::size_t n) {
    return Answers(n, "");
}

// The second header line is the program's rights notice: one line of its own.
std::string second_header_line(const std::string& file) {
    // The search starts right after the first header line and the result keeps its CR LF, so it
    // can be put straight back into an expected file. A file shorter than the header, or with no
    // line end after it, gives an empty string. A file holding only a conference block has no such
    // line, so what comes back then means nothing and the cases for such files ignore it.
    const std::size_t start = kFirstHeaderLine.size();
    const std::size_t end = file.find("\r\n", start);
    return end == std::string::npos ? "" : file.substr(start, end + 2 - start);
}

// Builds the expected bytes of a new file: both header lines, then one line per main key in the
// order of kMainKeys. `answers` needs at least as many entries as there are keys, since the index
// is not checked.
std::string new_file(const Answers& answers, const std::string& second_line) {
    std::string out = kFirstHeaderLine + second_line;
    for (std::size_t k = 0; k < kMainKeys.size(); ++k)
        out += kMainKeys[k] + answers[k] + "\r\n";
    return out;
}

// Each piece keeps its CR LF, so the pieces joined give the file again. A last line without a line
// end is still returned, a final CR LF adds no empty entry, and an empty file gives no lines.
std::vector<std::string> split_lines(const std::string& file) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t end = file.find("\r\n", at);
        // Bytes after the last CR LF become a line of their own, so a missing line end shows up in
        // the sizes.
        if (end == std::string::npos) {
            lines.push_back(file.substr(at));
            break;
        }
        lines.push_back(file.substr(at, end + 2 - at));
        at = end + 2;
    }
    return lines;
}

std::string hex(const std::string& bytes) {
    std::ostringstream out;
    // Taken as unsigned char, a byte above 127 stays positive and prints as two digits; below 16 a
    // zero is put in front, so CR prints as 0D.
    for (unsigned char b : bytes)
        out << (out.tellp() > 0 ? " " : "") << std::uppercase << std::hex << (b < 16 ? "0" : "")
            << int{b};
    return out.str();
}

TEST(ConfigFile, TheWorkedExampleByteForByte) {
    TemporaryDirectory dir;
    // The worked example with no packer and no tag lines.
    Answers answers = kWorkedExampleAnswers;
    answers[5] = answers[11] = answers[12] = "";
    const ProgramRun run = run_without_terminal(
        create_input(answers) + add_input({"1", "12", "N", "A", "1"}) + "3\n", dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    const std::string file = read_bytes(dir.file("KOVA.CFG"));
    const std::vector<std::string> lines = split_lines(file);
    ASSERT_EQ(lines.size(), 31u);
    // The notice is read from the file itself, so only its form is checked: it starts as a comment
    // and has some text before its CR LF.
    const std::string notice = lines[1];
    EXPECT_EQ(notice.substr(0, 2), "; ");
    EXPECT_GT(notice.size(), 4u);
    // split_lines cuts only at CR LF, so a bare LF inside the notice would get past it and is
    // looked for here.
    EXPECT_EQ(notice.find('\n'), notice.size() - 1);  // one line
    // A main key takes 11 bytes and a conference key 12, and CR LF adds 2. An empty main answer
    // thus gives 13, WILDCAT3 gives 11 + 8 + 2 = 21, and port 12 in the block gives 12 + 2 + 2 =
    // 16.
    const std::size_t sizes[] = {42, notice.size(),
                                 21, 25,
                                 24, 24,
                                 29, 13,
                                 14, 14,
                                 14, 14,
                                 22, 13,
                                 13, 13,
                                 13, 13,
                                 13, 13,
                                 13, 13,
                                 13, 13,
                                 13, 2,
                                 15, 16,
                                 15, 15,
                                 15};
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].size(), sizes[k]) << "line " << k + 1;
    EXPECT_EQ(lines[0], kFirstHeaderLine);
    EXPECT_EQ(hex(lines[2]), "53 59 53 54 45 4D 20 20 20 3D 20 57 49 4C 44 43 41 54 33 0D 0A");
    EXPECT_EQ(lines[24] + lines[25] + lines[26], "EXPORTTAG= \r\n\r\nCONF      = 1\r\n");
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    // The whole file is compared last; the checks before it help to tell which line or byte went
    // wrong.
    EXPECT_EQ(file, new_file(answers, notice) + conference_block({"1", "12", "N", "A", "1"}));
}

TEST(ConfigFile, EdgeCasesOfTheFile) {
    const std::string long_answer(600, 'L');
    const std::string answer38(38, 'x');
    Answers of_their_kinds = new_file_answers("kept ");
    of_their_kinds[6] = "y";
    of_their_kinds[7] = "n";
    of_their_kinds[10] = long_answer;
    of_their_kinds[11] = "a,lower case";
    of_their_kinds[12] = "Z," + long_answer;
    const struct Case {
        const char* name;
        // With nullopt the run starts with no KOVA.CFG at all, which is not the same as an empty
        // one.
        std::optional<std::string> before;  // the file's bytes before the run
        std::string input;
        // Gets the second header line found in the file the run wrote, so a case can state all
        // other bytes without repeating the notice.
        std::function<std::string(const std::string& notice)> expected;
        // For the bytes of answers no check would let through: taken as typed.
        bool as_typed = false;
        // What the run must print as errors, compared in full; by default it must print nothing.
        std::string errors = "";
    } cases[] = {
        {"all answers empty", std::nullopt, create_input(empty(kNewFileAnswerCount)),
         [](const std::string& n) { return new_file(empty(kNewFileAnswerCount), n); }},
        {"empty block is 72 bytes", std::nullopt, add_input(empty(5)),
         [](const std::string&) { return conference_block(empty(5)); }},
        {"38-character answers", std::nullopt,
         create_input(Answers(kNewFileAnswerCount, answer38)) +
             add_input(Answers(kConferenceAnswerCount, answer38)),
         [&](const std::string& n) {
             return new_file(Answers(kNewFileAnswerCount, answer38), n) +
                    conference_block(Answers(kConferenceAnswerCount, answer38));
         },
         true},
        {"blanks, case and 8-bit bytes kept", std::nullopt,
         create_input({"  lead", "trail  ", " both ", "lower case", "\xE9t\xE9",  "\xFF\x80",
                       "yes",    "maybe",   "",       "n",          "Mixed Case", "A,x",
                       "B,y",    "",        "",       "",           "",           "",
                       "",       "",        "",       "",           "last"}),
         [](const std::string& n) {
             // The answers typed above once more: outer blanks, letter case and bytes above 127
             // must come through unchanged.
             return new_file({"  lead", "trail  ", " both ", "lower case", "\xE9t\xE9",  "\xFF\x80",
                              "yes",    "maybe",   "",       "n",          "Mixed Case", "A,x",
                              "B,y",    "",        "",       "",           "",           "",
                              "",       "",        "",       "",           "last"},
                             n);
         },
         true},
        // Checked, an answer passes in either case and with any text after its kind, and is
        // written as typed.
        {"answers of their kinds kept as typed", std::nullopt,
         create_input(of_their_kinds) + add_input({"0", "65535", "y", "t", "4294967296"}),
         [&](const std::string& n) {
             return new_file(of_their_kinds, n) +
                    conference_block({"0", "65535", "y", "t", "4294967296"});
         }},
        {"last line without a line end", std::string("CONF = 9"),
         add_input({"1", "2", "Y", "B", "5"}),
         [](const std::string&) {
             // The block begins with its own CR LF, which here ends the unfinished line. The
             // result reads CONF = 9, then the new CONF line directly below, with no blank line
             // between.
             return "CONF = 9" + conference_block({"1", "2", "Y", "B", "5"});
         }},
        {"a file that ends with byte 26 keeps it", std::string("X\r\n\x1a"),
         add_input({"1", "2", "Y", "B", "5"}),
         [](const std::string&) {
             // The block goes after byte 26, neither replacing it nor stopping at it.
             return "X\r\n\x1a" + conference_block({"1", "2", "Y", "B", "5"});
         }},
        {"a new file replaces blocks", std::nullopt,
         add_input({"1", "2", "N", "A", "5"}) + create_input(empty(kNewFileAnswerCount)),
         [](const std::string& n) { return new_file(empty(kNewFileAnswerCount), n); }, false,
         // A script hears where the conferences went.
         "zuzidez: KOVA.CFG written: a new file; the old one, with its 1 conference, is "
         "KOVA.BAK\n"},
        {"two new files: the second alone", std::nullopt,
         create_input(new_file_answers("first ")) + create_input(new_file_answers("second ")),
         [](const std::string& n) { return new_file(new_file_answers("second "), n); }},
        {"add to an absent file", std::nullopt, add_input({"7", "8", "N", "C", "1"}),
         [](const std::string&) {
             // Adding does not create the headers or main keys: the file is the block alone,
             // starting with its blank line.
             return conference_block({"7", "8", "N", "C", "1"});
         }},
        {"three adds in order", std::nullopt,
         create_input(empty(kNewFileAnswerCount)) + add_input({"1", "11", "N", "A", "21"}) +
             add_input({"2", "12", "Y", "B", "22"}) + add_input({"3", "13", "N", "C", "23"}),
         [](const std::string& n) {
             return new_file(empty(kNewFileAnswerCount), n) +
                    conference_block({"1", "11", "N", "A", "21"}) +
                    conference_block({"2", "12", "Y", "B", "22"}) +
                    conference_block({"3", "13", "N", "C", "23"});
         }},
        {"a long answer shifts nothing", std::nullopt,
         create_input({long_answer, "after", "", "", "", "", "", "", "", "", "",   "",
                       "",          "",      "", "", "", "", "", "", "", "", "end"}) +
             add_input({long_answer, "h", "p", "t", "n"}),
         [&](const std::string& n) {
             return new_file({long_answer, "after", "", "", "", "", "", "", "", "", "",   "",
                              "",          "",      "", "", "", "", "", "", "", "", "end"},
                             n) +
                    conference_block({long_answer, "h", "p", "t", "n"});
         },
         true},
        {"CR LF input gives the same file", std::nullopt, "2\r\n1\r\n2\r\nN\r\nA\r\n1\r\n",
         [](const std::string&) {
             // The CR of each input line must be dropped, or an answer would be written with a
             // second CR before its line end.
             return conference_block({"1", "2", "N", "A", "1"});
         }},
    };
    // Each case runs in a fresh directory, so no file or backup from one reaches the next; the
    // trace names the case in a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        if (c.before) write_bytes(dir.file("KOVA.CFG"), *c.before);
        const ProgramRun run = run_without_terminal(
            c.input + "3\n", dir.path(), false,
            c.as_typed ? std::vector<std::string>{"--as-typed"} : std::vector<std::string>{});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, c.errors);
        const std::string file = read_bytes(dir.file("KOVA.CFG"));
        EXPECT_EQ(file, c.expected(second_header_line(file)));
    }
}

TEST(ConfigFile, SizesTheFileFormatGives) {
    TemporaryDirectory dir;
    run_without_terminal(create_input(empty(kNewFileAnswerCount)) + "3\n", dir.path());
    const std::string file = read_bytes(dir.file("KOVA.CFG"));
    // 299 is 23 empty main lines of 13 bytes each.
    EXPECT_EQ(file.size(), 42 + second_header_line(file).size() + 299);
    EXPECT_EQ(file.substr(file.size() - 13), "EXPORTTAG= \r\n");
    EXPECT_EQ(split_lines(file).size(), 25u);

    TemporaryDirectory dir2;
    run_without_terminal(add_input(empty(5)) + "3\n", dir2.path());
    // 72 is the 2 bytes of the blank line plus five empty entries of 12 + 2 bytes.
    EXPECT_EQ(read_bytes(dir2.file("KOVA.CFG")).size(), 72u);

    // Lines at the width of the old program's fields in every entry, whatever its kind.
    TemporaryDirectory dir3;
    run_without_terminal(create_input(Answers(kNewFileAnswerCount, std::string(38, 'y'))) +
                             add_input(Answers(kConferenceAnswerCount, std::string(38, 'z'))) +
                             "3\n",
                         dir3.path(), false, {"--as-typed"});
    const std::vector<std::string> lines = split_lines(read_bytes(dir3.file("KOVA.CFG")));
    ASSERT_EQ(lines.size(), 31u);
    // A main line: 11 bytes of key, 38 of answer and 2 of line end.
    EXPECT_EQ(lines[2].size(), 51u);
    // The last conference line is one byte longer, as its key takes 12.
    EXPECT_EQ(lines[30].size(), 52u);
}

}  // namespace
