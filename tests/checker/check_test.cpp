// zuzidez --check on files the program wrote and then damaged: the exact lines it
// prints, its exit status, and that it leaves everything as it found it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SOURCE/checker/config_check.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tmux_session.hpp"

namespace {

using Lines = std::vector<std::string>;

// What the program itself writes: in `directory`, onto what is there already.
void run_writer(const std::string& directory, const std::string& input) {
    const ProgramRun run = run_without_terminal(input + "3\n", directory);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
}

// The worked example's KOVA.CFG, as the program writes it.
const std::string& example_file() {
    // The writer runs once, at the first call; later calls get a reference to the same bytes. They
    // are read into the string before the temporary directory goes, so nothing here depends on
    // that directory afterwards.
    static const std::string bytes = [] {
        TemporaryDirectory dir;
        run_writer(dir.path(),
                   create_input(kWorkedExampleAnswers) + add_input(kWorkedExampleConference));
        return read_bytes(dir.file("KOVA.CFG"));
    }();
    return bytes;
}

// The file's lines without their CR LF, and back.
Lines split(const std::string& file) {
    // A file that ends in CR LF gives no extra empty line, while one cut short gives its rest as
    // the last line: "a\r\nb" becomes {"a", "b"}. Only the pair counts as a line end here, so a
    // lone CR or LF stays inside the text of its line.
    Lines lines;
    std::size_t at = 0;
    // After each match the search goes on two bytes further, past the CR and the LF. When the loop
    // ends, `at` stands behind the last line end, which is what the check for a rest relies on.
    for (std::size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(file.substr(at, end - at));
    if (at < file.size()) lines.push_back(file.substr(at));
    return lines;
}
// Each line gets a CR LF, the last one too, so splitting and joining a file whose last line end is
// missing puts that end back. A damage that cuts the end must therefore come after those that go
// through lines.
std::string join(const Lines& lines) {
    std::string file;
    for (const std::string& line : lines)
        file += line + "\r\n";
    return file;
}

// Damages, by line number counted from 1 as the findings count.
using Damage = std::function<std::string(const std::string&)>;

// The returned function keeps its own copies of the number and the text, because it is called long
// after this call has returned. A number outside the file makes `at` throw, 0 included, since 0 -
// 1 wraps to a huge index.
Damage replace_line(std::size_t number, std::string text) {
    return [=](const std::string& file) {
        Lines lines = split(file);
        lines.at(number - 1) = text;
        return join(lines);
    };
}
Damage remove_lines(std::size_t first, std::size_t count = 1) {
    return [=](const std::string& file) {
        Lines lines = split(file);
        const auto begin = lines.begin() + static_cast<std::ptrdiff_t>(first - 1);
        lines.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
        return join(lines);
    };
}
Damage insert_line(std::size_t before, std::string text) {
    return [=](const std::string& file) {
        Lines lines = split(file);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(before - 1), text);
        return join(lines);
    };
}
// The line's key text and a new answer.
Damage answer(std::size_t number, std::string text) {
    const std::string key =
        number >= 27 ? kConferenceKeys.at(number - 27) : kMainKeys.at(number - 3);
    return replace_line(number, key + text);
}
// The file without its last bytes, or up to a text.
Damage cut_from_end(std::size_t bytes) {
    // This counts bytes and not lines: 2 takes away a closing CR LF, and 1 leaves its CR standing.
    // The file must hold at least that many bytes.
    return [=](const std::string& file) { return file.substr(0, file.size() - bytes); };
}
Damage cut_after(std::string text) {
    // The last occurrence of the text decides, and the text itself is kept. It must occur in the
    // file.
    return [=](const std::string& file) { return file.substr(0, file.rfind(text) + text.size()); };
}
// The line end of one line changed.
Damage line_end(std::size_t number, std::string end) {
    // Two of these can be chained with CR CR LF, because the split still finds the CR LF in it and
    // keeps the extra CR as part of the line. After LF or CR alone, the next split would see two
    // lines as one, and line numbers behind that place would be one too low.
    return [=](const std::string& file) {
        Lines lines = split(file);
        std::string out;
        for (std::size_t k = 0; k < lines.size(); ++k)
            out += lines[k] + (k + 1 == number ? end : "\r\n");
        return out;
    };
}
// Every line end changed, but for one line's, given its own.
Damage every_line_end(std::string end, std::size_t but = 0, std::string its_end = "") {
    // Line numbers start at 1, so the default 0 for `but` matches no line and all ends change
    // alike. With LF or CR alone, the result can't be split into lines again; only damages that
    // count bytes can follow.
    return [=](const std::string& file) {
        Lines lines = split(file);
        std::string out;
        for (std::size_t k = 0; k < lines.size(); ++k)
            out += lines[k] + (k + 1 == but ? its_end : end);
        return out;
    };
}
Damage append(std::string bytes) {
    return [=](const std::string& file) { return file + bytes; };
}
// `first` runs before `second`, so line numbers in `second` count in the file that `first` has
// already changed.
Damage both(Damage first, Damage second) {
    return [=](const std::string& file) { return second(first(file)); };
}
const Damage kNone = [](const std::string& file) { return file; };

// One run of expect_case: the example file is damaged, the program itself may then write onto the
// damaged file, and --check must print exactly these lines. The exit status goes with the summary:
// 0 for no problems, 1 when there are some. An empty `then_written` leaves out the second step.
struct Case {
    const char* name;
    Damage damage;             // applied to the worked example's file
    std::string then_written;  // the program's own input, run on the damaged file
    Lines output;              // every line --check prints, the summary last
    int exit_status;
};

// The checker's own output ends its lines in LF alone, unlike the CR LF of the files it reads, so
// this isn't the same as join.
std::string text_of(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A stdio stream that writes into memory, for the checker to print to.
class MemoryStream {
  public:
    // open_memstream keeps the addresses of both members and updates them on a flush or a close,
    // so the object must stay where it is for as long as the stream is open.
    MemoryStream() : file_(open_memstream(&data_, &size_)) {}
    // The stream must be closed before the buffer is freed, since closing flushes and may still
    // write to the buffer or move it. The buffer comes from malloc and belongs to the caller,
    // hence free.
    ~MemoryStream() {
        std::fclose(file_);
        std::free(data_);
    }
    // A copy would close the stream and free the buffer a second time, and the stream would still
    // write through the addresses of the first object's members. Declaring these also keeps the
    // compiler from adding a move.
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    std::FILE* file() const { return file_; }
    std::string text() {
        // `data_` and `size_` are only up to date after a flush. The string is built with the
        // length, so a NUL byte in the output wouldn't end it early. The stream stays open and
        // more can be written afterwards.
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    // Members are initialised in the order they are declared, so these two must stand before
    // `file_`: their initial values are then in place when open_memstream gets their addresses.
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// The checker run in this process on `bytes` handed over `block` bytes at a time.
std::string check_in_blocks(const std::string& bytes, std::size_t block, int& status,
                            std::string& errors) {
    // The reader below keeps its place in `at`, which must outlive the call to check_config.
    // `status` and `errors` are results for the caller, while the findings are returned.
    std::size_t at = 0;
    MemoryStream out;
    MemoryStream error_stream;
    status = zuzidez::check_config(
        "KOVA.CFG",
        [&](char* buffer, std::size_t size) -> long {
            // The block size, the room in the checker's buffer and the bytes left each set a
            // limit. Once nothing is left, n is 0, which tells the checker that the file has
            // ended. With 10 bytes and blocks of 7, the calls return 7, 3 and 0.
            const std::size_t n = std::min({block, size, bytes.size() - at});
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return static_cast<long>(n);
        },
        out.file(), error_stream.file());
    errors = error_stream.text();
    return out.text();
}

// Runs --check on the case's file, then the checker in this process on the same bytes
// in blocks of every size that could split a line end: the lines must be the same.
void expect_case(const Case& c) {
    // The steps depend on their order: damage, then the program's own writing, then a copy of the
    // bytes, then --check. The trace puts the case's name on each failure below, which matters
    // because whole tables of cases go through these same lines.
    SCOPED_TRACE(c.name);
    TemporaryDirectory dir;
    write_bytes(dir.file("KOVA.CFG"), c.damage(example_file()));
    if (!c.then_written.empty()) run_writer(dir.path(), c.then_written);
    // This is read after the writer has run, so the later comparison shows only what --check did
    // to the file. The run inside this process gets the very same bytes.
    const std::string before = read_bytes(dir.file("KOVA.CFG"));

    const ProgramRun run = run_without_terminal("", dir.path(), false, {"--check"});
    EXPECT_EQ(run.output, text_of(c.output));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(read_bytes(dir.file("KOVA.CFG")), before);
    // One entry in the directory means that the config file is still there alone, with no
    // temporary or backup file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);

    // With blocks of 1, each byte of a CR LF or a CR CR LF comes in a call of its own, so the
    // checker has to carry what it saw over to the next call. The output is compared with that of
    // the real program, which ties the two ways of reading together.
    for (const std::size_t block : {1, 2, 3, 7, 4096}) {
        // Neither 0, 1 nor 2 is used as the starting value, so a status that is not set can't pass
        // for an expected one.
        int status = -1;
        std::string errors;
        EXPECT_EQ(check_in_blocks(before, block, status, errors), run.output) << block;
        EXPECT_EQ(status, c.exit_status) << block;
    }
}

const std::string kSummaryClean = "KOVA.CFG: a new-file section and 1 conference; no problems";

TEST(Check, SoundFilesHaveNoProblems) {
    // The same file written out from the format's own list of key texts, not the
    // program's: the checker knows the format, not only its own writer.
    std::string by_hand = "; KOVA.CFG File Created By: ZUZIDEZ V1.0\r\n; anything\r\n";
    for (std::size_t k = 0; k < kMainKeys.size(); ++k)
        by_hand += kMainKeys[k] + kWorkedExampleAnswers[k] + "\r\n";
    by_hand += conference_block(kWorkedExampleConference);
    // The edge cases show what is accepted: lower case for Y, N and tag letters, 65535 as the
    // highest conference number, leading zeros as in 007, a NEXTMSG of 20 digits with no upper
    // limit, and a blank after a tagline's comma. A conference number of 5000 zeros and a 7 is
    // simply 7. A block added to an empty file counts as a conference, although no new-file
    // section stands before it.
    const Case cases[] = {
        {"the worked example as the program wrote it", kNone, "", {kSummaryClean}, 0},
        {"the same, written by hand",
         [&](const std::string&) { return by_hand; },
         "",
         {kSummaryClean},
         0},
        {"conference blocks alone, added to no file",
         [](const std::string&) { return ""; },
         add_input({"1", "12", "N", "A", "1"}) + add_input({"2", "0", "y", "b", "100"}),
         {"KOVA.CFG: no new-file section and 2 conferences; no problems"},
         0},
        {"an empty file",
         [](const std::string&) { return ""; },
         "",
         {"KOVA.CFG: no new-file section and no conferences; no problems"},
         0},
        {"a DOS end-of-file mark as the very last byte", append("\x1a"), "", {kSummaryClean}, 0},
        {"answers at their edges",
         both(both(answer(9, "y"), answer(27, "65535")),
              both(both(answer(28, "007"), answer(30, "z")),
                   both(answer(31, "99999999999999999999"), answer(16, "b, x")))),
         "",
         {kSummaryClean},
         0},
        {"8-bit text and a 1 MiB answer",
         both(answer(3, "\xE9t\xE9"), answer(4, std::string(1 << 20, 'W'))),
         "",
         {kSummaryClean},
         0},
        {"numbers longer than any kept part of a line",
         both(answer(31, std::string(5000, '9')), answer(27, std::string(5000, '0') + "7")),
         "",
         {kSummaryClean},
         0},
    };
    for (const Case& c : cases)
        expect_case(c);
}

TEST(Check, AnswersKovaCannotTake) {
    // `line` is both the place of the damage and the number in the finding. Quoted answers stop
    // after 64 bytes and then give the full length: a 1 with 300 zeros is shown as the 1 and 63
    // zeros, then "(301 bytes)". In the answer of 5000 ones and an x, the x lies far past the
    // quoted part but must still be noticed. The answer with a NUL is built with its length, as a
    // plain literal would end at that byte.
    const struct {
        std::size_t line;
        std::string answer;
        std::string finding;  // after "KOVA.CFG:LINE: "
    } cases[] = {
        {9, "Yes", "APPEND is \"Yes\": expected Y or N"},
        {10, "", "ATFILTER is \"\": expected Y or N"},
        {11, " N", "VERBOSE is \" N\": expected Y or N"},
        {12, "YN", "TTAG is \"YN\": expected Y or N"},
        {29, "No", "PRIVATE is \"No\": expected Y or N"},
        {27, "12a", "CONF is \"12a\": expected a whole number from 0 to 65535"},
        {27, "", "CONF is \"\": expected a whole number from 0 to 65535"},
        {27, "-1", "CONF is \"-1\": expected a whole number from 0 to 65535"},
        {27, "65536", "CONF is \"65536\": expected a whole number from 0 to 65535"},
        {28, "+12", "HUBNUM is \"+12\": expected a whole number from 0 to 65535"},
        {28, "1" + std::string(300, '0'),
         "HUBNUM is \"1" + std::string(63, '0') +
             "\"... (301 bytes): expected a whole number from 0 to 65535"},
        {31, "1.5", "NEXTMSG is \"1.5\": expected a whole number"},
        {31, "", "NEXTMSG is \"\": expected a whole number"},
        {31, std::string(5000, '1') + "x",
         "NEXTMSG is \"" + std::string(64, '1') + "\"... (5001 bytes): expected a whole number"},
        {30, "AB", "TAG is \"AB\": expected one letter"},
        {30, "", "TAG is \"\": expected one letter"},
        {30, "1", "TAG is \"1\": expected one letter"},
        {30, "\x82", "TAG is \"\\x82\": expected one letter"},
        {14, "A tagline",
         "IMPORTTAG is \"A tagline\": expected a tag letter, a comma and the tagline"},
        {15, "B,", "EXPORTTAG is \"B,\": expected a tag letter, a comma and the tagline"},
        {16, ",x", "IMPORTTAG is \",x\": expected a tag letter, a comma and the tagline"},
        {17, "1,x", "EXPORTTAG is \"1,x\": expected a tag letter, a comma and the tagline"},
        {13, "THE\tSYSOP", "PRIVNAME is \"THE\\x09SYSOP\": control byte 0x09 in the answer"},
        {3, "\x1b[2JWILDCAT3", "SYSTEM is \"\\x1B[2JWILDCAT3\": control byte 0x1B in the answer"},
        {24, std::string("A,x\0y", 5),
         "IMPORTTAG is \"A,x\\x00y\": control byte 0x00 in the answer"},
        {29, std::string(100000, 'Y'),
         "PRIVATE is \"" + std::string(64, 'Y') + "\"... (100000 bytes): expected Y or N"},
    };
    for (const auto& a : cases) {
        // The name points into a temporary string, which lives until the end of this whole
        // statement and so for the full call. Cutting it to 20 bytes keeps an answer of 100,000
        // bytes out of the failure messages.
        expect_case({a.answer.substr(0, 20).c_str(),
                     answer(a.line, a.answer),
                     "",
                     {"KOVA.CFG:" + std::to_string(a.line) + ": " + a.finding,
                      "KOVA.CFG: a new-file section and 1 conference; 1 problem"},
                     1});
    }
}

TEST(Check, LinesThatAreNotTheEntryExpectedThere) {
    const std::string summary1 = "KOVA.CFG: a new-file section and 1 conference; 1 problem";
    const std::string summary2 = "KOVA.CFG: a new-file section and 1 conference; 2 problems";
    const Case cases[] = {
        {"an entry missing",
         remove_lines(3),
         "",
         {"KOVA.CFG:3: SYSTEM is missing before \"WORK     = C:\\MAIL\\WORK\"", summary1},
         1},
        {"an extra line",
         insert_line(6, "FOO = 1"),
         "",
         {"KOVA.CFG:6: unexpected line \"FOO = 1\"", summary1},
         1},
        {"two entries swapped",
         both(replace_line(9, "ATFILTER = Y"), replace_line(10, "APPEND   = N")),
         "",
         {"KOVA.CFG:9: APPEND is missing before \"ATFILTER = Y\"",
          "KOVA.CFG:10: \"APPEND   = N\" is out of order", summary2},
         1},
        {"an entry twice",
         insert_line(4, "SYSTEM   = OTHER"),
         "",
         {"KOVA.CFG:4: \"SYSTEM   = OTHER\" repeats SYSTEM of line 3", summary1},
         1},
        {"a key text with other spacing",
         replace_line(3, "SYSTEM = WILDCAT3"),
         "",
         {"KOVA.CFG:3: \"SYSTEM = WILDCAT3\": expected the key text \"SYSTEM   = \"", summary1},
         1},
        {"an empty answer's trailing blank stripped",
         replace_line(25, "EXPORTTAG="),
         "",
         {"KOVA.CFG:25: \"EXPORTTAG=\": expected the key text \"EXPORTTAG= \"", summary1},
         1},
        {"a key text in lower case",
         replace_line(28, "  hubnum  = 12"),
         "",
         {"KOVA.CFG:28: \"  hubnum  = 12\": expected the key text \"  HUBNUM  = \"", summary1},
         1},
        {"the first header line changed",
         replace_line(1, "; KOVA.CFG File Created By: ME"),
         "",
         {"KOVA.CFG:1: header line 1 is \"; KOVA.CFG File Created By: ME\": expected \"; KOVA.CFG "
          "File Created By: ZUZIDEZ V1.0\"",
          summary1},
         1},
        {"the header lines gone",
         remove_lines(1, 2),
         "",
         {"KOVA.CFG:1: header line 1 and header line 2 are missing before \"SYSTEM   = WILDCAT3\"",
          summary1},
         1},
        {"a line before the header",
         insert_line(1, "hello"),
         "",
         {"KOVA.CFG:1: unexpected line \"hello\"", summary1},
         1},
        {"the block's empty line gone",
         remove_lines(26),
         "",
         {"KOVA.CFG:26: the empty line that opens a conference block is missing before \"CONF      "
          "= 1\"",
          summary1},
         1},
        {"an extra empty line",
         insert_line(26, ""),
         "",
         {"KOVA.CFG:26: unexpected empty line", summary1},
         1},
        {"two entries of a block gone",
         remove_lines(28, 2),
         "",
         {"KOVA.CFG:28: HUBNUM and PRIVATE are missing before \"  TAG     = A\"", summary1},
         1},
        {"the tag entries gone before the block",
         remove_lines(16, 10),
         "",
         {"KOVA.CFG:16: IMPORTTAG to EXPORTTAG (10 lines) are missing before the empty line",
          summary1},
         1},
        {"an entry of the new file among the block's",
         insert_line(29, "TTAG     = Y"),
         "",
         {"KOVA.CFG:29: unexpected line \"TTAG     = Y\"", summary1},
         1},
        {"a second new-file section",
         append(example_file()),
         "",
         {"KOVA.CFG:32: \"; KOVA.CFG File Created By: ZUZIDEZ V1.0\": a new-file section belongs "
          "only at the start of the file",
          "KOVA.CFG:58: CONF is \"1\": conference 1 is also on line 27",
          "KOVA.CFG: 2 new-file sections and 2 conferences; 2 problems"},
         1},
        {"escape sequences are quoted, not sent",
         insert_line(26,
                     "\x1b]0;title\x07\x9b"
                     "2J"),
         "",
         {"KOVA.CFG:26: unexpected line \"\\x1B]0;title\\x07\\x9B2J\"", summary1},
         1},
        {"a long line is quoted in part",
         insert_line(26, std::string(2000, 'z')),
         "",
         {"KOVA.CFG:26: unexpected line \"" + std::string(64, 'z') + "\"... (2000 bytes)",
          summary1},
         1},
    };
    for (const Case& c : cases)
        expect_case(c);
}

TEST(Check, LineEndsCutFilesAndEndOfFileMarks) {
    const std::string summary = "KOVA.CFG: a new-file section and 1 conference; ";
    const Case cases[] = {
        {"one line ended by LF alone",
         line_end(5, "\n"),
         "",
         {"KOVA.CFG:5: QWKDIR ends in LF alone, not CR LF", summary + "1 problem"},
         1},
        {"one line ended by CR alone",
         line_end(30, "\r"),
         "",
         {"KOVA.CFG:30: TAG ends in CR alone, not CR LF", summary + "1 problem"},
         1},
        // A file an editor gave its own line ends: one finding, and the way to mend it.
        {"every line ended by LF alone",
         every_line_end("\n"),
         "",
         {"KOVA.CFG:31: every line ends in LF alone, not CR LF (31 lines): zuzidez "
          "--fix-line-ends makes them CR LF",
          summary + "1 problem"},
         1},
        {"every line ended by CR alone",
         every_line_end("\r"),
         "",
         {"KOVA.CFG:31: every line ends in CR alone, not CR LF (31 lines): zuzidez "
          "--fix-line-ends makes them CR LF",
          summary + "1 problem"},
         1},
        {"every line ended by CR CR LF",
         every_line_end("\r\r\n"),
         "",
         {"KOVA.CFG:31: every line ends in CR CR LF, not CR LF (31 lines): zuzidez "
          "--fix-line-ends makes them CR LF",
          summary + "1 problem"},
         1},
        {"every line ended by LF alone, the last line's end lost",
         both(every_line_end("\n"), cut_from_end(1)),
         "",
         {"KOVA.CFG:30: every line ends in LF alone, not CR LF (30 lines): zuzidez "
          "--fix-line-ends makes them CR LF",
          "KOVA.CFG:31: NEXTMSG, the last line, has no line end: the file may be cut",
          summary + "2 problems"},
         1},
        {"LF alone up to a line ended CR LF",
         every_line_end("\n", 28, "\r\n"),
         "",
         {"KOVA.CFG:27: lines 1 to 27 end in LF alone, not CR LF",
          "KOVA.CFG:29: PRIVATE ends in LF alone, not CR LF",
          "KOVA.CFG:30: TAG ends in LF alone, not CR LF",
          "KOVA.CFG:31: NEXTMSG ends in LF alone, not CR LF", summary + "4 problems"},
         1},
        {"LF alone, but one line ended by CR alone",
         every_line_end("\n", 30, "\r"),
         "",
         {"KOVA.CFG:29: lines 1 to 29 end in LF alone, not CR LF",
          "KOVA.CFG:30: TAG ends in CR alone, not CR LF",
          "KOVA.CFG:31: NEXTMSG ends in LF alone, not CR LF", summary + "3 problems"},
         1},
        {"the first line alone ended by LF alone",
         line_end(1, "\n"),
         "",
         {"KOVA.CFG:1: header line 1 ends in LF alone, not CR LF", summary + "1 problem"},
         1},
        // What a CR added to every LF leaves on the lines that had one: each line keeps
        // its number, the one an editor shows.
        {"one line ended by CR CR LF",
         line_end(5, "\r\r\n"),
         "",
         {"KOVA.CFG:5: QWKDIR ends in CR CR LF, not CR LF", summary + "1 problem"},
         1},
        {"CR CR LF on the block's empty line and its last line",
         both(line_end(26, "\r\r\n"), line_end(31, "\r\r\n")),
         "",
         {"KOVA.CFG:26: the empty line ends in CR CR LF, not CR LF",
          "KOVA.CFG:31: NEXTMSG ends in CR CR LF, not CR LF", summary + "2 problems"},
         1},
        {"two CRs before other text stand alone",
         line_end(5, "\r\r"),
         "",
         {"KOVA.CFG:5: QWKDIR ends in CR alone, not CR LF", "KOVA.CFG:6: unexpected empty line",
          "KOVA.CFG:6: the empty line ends in CR alone, not CR LF", summary + "3 problems"},
         1},
        {"a lone CR before a CR CR LF",
         line_end(5, "\r\r\r\n"),
         "",
         {"KOVA.CFG:5: QWKDIR ends in CR alone, not CR LF", "KOVA.CFG:6: unexpected empty line",
          "KOVA.CFG:6: the empty line ends in CR CR LF, not CR LF", summary + "3 problems"},
         1},
        {"the last line ended by two CRs",
         both(cut_from_end(1), append("\r")),
         "",
         {"KOVA.CFG:31: NEXTMSG ends in CR alone, not CR LF", "KOVA.CFG:32: unexpected empty line",
          "KOVA.CFG:32: the empty line ends in CR alone, not CR LF", summary + "3 problems"},
         1},
        {"the last line end lost",
         cut_from_end(2),
         "",
         {"KOVA.CFG:31: NEXTMSG, the last line, has no line end: the file may be cut",
          summary + "1 problem"},
         1},
        {"cut after a key text, before its answer",
         cut_after("  PRIVATE = "),
         "",
         {"KOVA.CFG:29: PRIVATE is \"\": expected Y or N",
          "KOVA.CFG:29: PRIVATE, the last line, has no line end: the file may be cut",
          "KOVA.CFG:29: TAG and NEXTMSG are missing at the end of the file",
          summary + "3 problems"},
         1},
        {"cut inside a key text",
         cut_after("  PRIV"),
         "",
         {"KOVA.CFG:29: unexpected line \"  PRIV\"",
          "KOVA.CFG:29: the last line has no line end: the file may be cut",
          "KOVA.CFG:29: PRIVATE to NEXTMSG (3 lines) are missing at the end of the file",
          summary + "3 problems"},
         1},
        {"cut after the header",
         [](const std::string& file) {
             return join({split(file)[0], split(file)[1]});
         },
         "",
         {"KOVA.CFG:2: SYSTEM to EXPORTTAG (23 lines) are missing at the end of the file",
          "KOVA.CFG: a new-file section and no conferences; 1 problem"},
         1},
        {"a block appended after a DOS end-of-file mark",
         append("\x1a"),
         add_input({"2", "12", "Y", "B", "5"}),
         {"KOVA.CFG:32: byte 26 in the empty line, a DOS end-of-file mark, before the end of "
          "the file",
          "KOVA.CFG:32: a conference block after the end-of-file mark of line 32",
          "KOVA.CFG: a new-file section and 2 conferences; 2 problems"},
         1},
        {"two blocks after the mark",
         append("\x1a"),
         add_input({"2", "12", "Y", "B", "5"}) + add_input({"3", "12", "Y", "C", "5"}),
         {"KOVA.CFG:32: byte 26 in the empty line, a DOS end-of-file mark, before the end of "
          "the file",
          "KOVA.CFG:32: a conference block after the end-of-file mark of line 32",
          "KOVA.CFG:38: a conference block after the end-of-file mark of line 32",
          "KOVA.CFG: a new-file section and 3 conferences; 3 problems"},
         1},
        {"a mark inside an answer",
         replace_line(13, "PRIVNAME = THE\x1aSYSOP"),
         "",
         {"KOVA.CFG:13: byte 26 in PRIVNAME, a DOS end-of-file mark, before the end of the file",
          "KOVA.CFG:26: a conference block after the end-of-file mark of line 13",
          summary + "2 problems"},
         1},
        // What an append cut by a power cut leaves (ext4 keeps the new size before the
        // bytes): one finding for the tail, which the next block's run cuts off.
        {"NUL bytes after the last line",
         append(std::string(156, '\0')),
         "",
         {"KOVA.CFG:32: 156 NUL bytes after the last whole line, as an append cut short by a "
          "power cut leaves them: zuzidez cuts them off the next time it adds a block or "
          "writes a new file",
          summary + "1 problem"},
         1},
        {"NUL bytes after the last line, then a block added",
         append(std::string(156, '\0')),
         add_input({"2", "12", "Y", "B", "5"}),
         {"KOVA.CFG: a new-file section and 2 conferences; no problems"},
         0},
        {"NUL bytes inside the last line are no torn tail",
         append(std::string("x") + std::string(3, '\0')),
         "",
         {"KOVA.CFG:32: unexpected line \"x\\x00\\x00\\x00\"",
          "KOVA.CFG:32: the last line has no line end: the file may be cut",
          summary + "2 problems"},
         1},
        {"two marks at the end",
         append("\x1a\x1a"),
         "",
         {"KOVA.CFG:32: byte 26, a DOS end-of-file mark, before the end of the file",
          summary + "1 problem"},
         1},
    };
    for (const Case& c : cases)
        expect_case(c);
}

// --check looks for control bytes 64 at a time and reads its file 64 KiB at a time: a line
// end, a byte 26 or a control byte in an answer is told the same wherever it falls
// against those edges. The worked example's SYSTEM answer is lengthened to bring the byte
// to each edge; a long free-text answer changes nothing else.
TEST(Check, ControlBytesAtTheEdgesOfAScanAndOfARead) {
    const std::string summary = "KOVA.CFG: a new-file section and 1 conference; ";
    const struct {
        const char* name;
        Damage damage;
        std::string holder;  // the bytes around it, found in the damaged file
        std::size_t at;      // where it stands in them
        Lines output;
    } cases[] = {
        {"the CR of a CR LF", kNone, "C:\\MAIL\\QWK\r\n", 11, {summary + "no problems"}},
        {"the LF of a CR LF", kNone, "C:\\MAIL\\QWK\r\n", 12, {summary + "no problems"}},
        {"LF alone",
         line_end(5, "\n"),
         "C:\\MAIL\\QWK\n",
         11,
         {"KOVA.CFG:5: QWKDIR ends in LF alone, not CR LF", summary + "1 problem"}},
        {"CR alone",
         line_end(30, "\r"),
         "= A\r",
         3,
         {"KOVA.CFG:30: TAG ends in CR alone, not CR LF", summary + "1 problem"}},
        {"the first CR of a CR CR LF",
         line_end(30, "\r\r\n"),
         "= A\r\r\n",
         3,
         {"KOVA.CFG:30: TAG ends in CR CR LF, not CR LF", summary + "1 problem"}},
        {"the second CR of a CR CR LF",
         line_end(30, "\r\r\n"),
         "= A\r\r\n",
         4,
         {"KOVA.CFG:30: TAG ends in CR CR LF, not CR LF", summary + "1 problem"}},
        {"the LF of a CR CR LF",
         line_end(30, "\r\r\n"),
         "= A\r\r\n",
         5,
         {"KOVA.CFG:30: TAG ends in CR CR LF, not CR LF", summary + "1 problem"}},
        {"a tab in an answer",
         answer(13, "THE\tSYSOP"),
         "THE\tSYSOP",
         3,
         {"KOVA.CFG:13: PRIVNAME is \"THE\\x09SYSOP\": control byte 0x09 in the answer",
          summary + "1 problem"}},
        {"a NUL in an answer",
         answer(24, std::string("A,x\0y", 5)),
         std::string("A,x\0y", 5),
         3,
         {"KOVA.CFG:24: IMPORTTAG is \"A,x\\x00y\": control byte 0x00 in the answer",
          summary + "1 problem"}},
        {"byte 26 inside an answer, the text after it kept",
         answer(30,
                "A\x1a"
                "B"),
         "A\x1a"
         "B",
         1,
         {"KOVA.CFG:30: byte 26 in TAG, a DOS end-of-file mark, before the end of the file",
          "KOVA.CFG:30: TAG is \"AB\": expected one letter", summary + "2 problems"}},
    };
    // These repeat the checker's own scan and read sizes. If those change, these must follow, or
    // the cases would go on passing without reaching the edges.
    constexpr std::size_t kScan = 64;
    constexpr std::size_t kRead = 64 * 1024;
    for (const auto& c : cases) {
        const std::string damaged = c.damage(example_file());
        const std::size_t at = damaged.find(c.holder) + c.at;
        // The padding below is `edge - at` in unsigned arithmetic, so the byte must start out no
        // further than the smallest edge it is moved to. This guards the two edges of the read.
        ASSERT_LT(at, kRead) << c.name;
        // This is the first multiple of 64 above `at`: 130 gives (130 / 64 + 1) * 64 = 192, and so
        // does 191. The edge minus 1 is therefore at least `at`, and the padding can't go below
        // zero.
        const std::size_t scan_edge = (at / kScan + 1) * kScan;
        // Each edge is tried from both sides, with the byte as the last one of a scan or a read
        // and as the first one of the next.
        for (const std::size_t edge : {scan_edge - 1, scan_edge, kRead - 1, kRead}) {
            SCOPED_TRACE(std::string(c.name) + " at byte " + std::to_string(edge));
            const std::string file = answer(3, "WILDCAT3" + std::string(edge - at, 'W'))(damaged);
            // This makes sure that the byte really landed on the edge; otherwise the checks below
            // could pass without testing it.
            ASSERT_EQ(file.substr(edge - c.at, c.holder.size()), c.holder);
            TemporaryDirectory dir;
            write_bytes(dir.file("KOVA.CFG"), file);
            const ProgramRun run = run_without_terminal("", dir.path(), false, {"--check"});
            EXPECT_EQ(run.output, text_of(c.output));
            // An output of one line is the summary alone, which means no problems and so status 0.
            EXPECT_EQ(run.exit_status, c.output.size() == 1 ? 0 : 1);
            int status = -1;
            std::string errors;
            // The same file in single bytes has no edge of its own at 64 KiB, so the findings must
            // not depend on how the reads fall.
            EXPECT_EQ(check_in_blocks(file, 1, status, errors), text_of(c.output));
        }
    }
}

// More findings than one write of them holds: every one is printed, in order, and the
// summary after them, to a pipe and to a file alike. Each block repeats conference 1, a
// finding of 60 bytes or so, and tag letter A, which is none: the counts of blocks around
// the first whose findings pass 64 KiB, worked out from the findings themselves.
TEST(Check, FindingsBeyondOneWriteArePrintedWhole) {
    const auto finding = [](int n) {
        const auto empty_line = static_cast<std::uint64_t>(32 + 6 * n);
        return "KOVA.CFG:" + std::to_string(empty_line + 1) +
               ": CONF is \"1\": conference 1 is also on line 27\n";
    };
    // The loop ends with the smallest number of blocks whose findings together are longer than
    // 65,536 bytes. At about 60 bytes each that is a little over a thousand. The sum is taken from
    // the real texts because their length grows with the digits of the line number.
    int first_past = 0;
    for (std::size_t bytes = 0; bytes <= 65536; ++first_past)
        bytes += finding(first_past).size();
    // The single block checks the singular "problem", the three counts in the middle stand just
    // before, at and just after the limit, and the last one goes past it several times.
    for (const int blocks : {1, first_past - 1, first_past, first_past + 1, 4 * first_past}) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks");
        std::string file = example_file();
        std::string expected;
        for (int n = 0; n < blocks; ++n) {
            file += conference_block({"1", "12", "N", "A", "1"});
            expected += finding(n);
        }
        // The example's own conference is counted too, hence one more than the added blocks. That
        // is at least 2, so only the word "problem" needs a singular form.
        expected += "KOVA.CFG: a new-file section and " + std::to_string(blocks + 1) +
                    " conferences; " + std::to_string(blocks) +
                    (blocks == 1 ? " problem\n" : " problems\n");
        TemporaryDirectory dir;
        write_bytes(dir.file("KOVA.CFG"), file);
        const ProgramRun piped = run_without_terminal("", dir.path(), false, {"--check"});
        EXPECT_EQ(piped.output, expected);
        EXPECT_EQ(piped.exit_status, 1);
        // Here the shell connects standard output to a regular file instead of a pipe. A lost or
        // doubled part at a write boundary would show as a difference from the same expected text.
        const ProgramRun to_file = run_shell("\"$ZUZIDEZ\" --check >.out", dir.path());
        EXPECT_EQ(read_bytes(dir.file(".out")), expected);
        EXPECT_EQ(to_file.exit_status, 1);
    }
}

TEST(Check, BlocksThatShareANumberOrATag) {
    const Case cases[] = {
        {"the same conference number, written with a leading zero",
         kNone,
         add_input({"01", "13", "N", "B", "1"}),
         {"KOVA.CFG:33: CONF is \"01\": conference 1 is also on line 27",
          "KOVA.CFG: a new-file section and 2 conferences; 1 problem"},
         1},
        // A tag letter names one of the six taglines: conferences share them.
        {"the same tag letter, in the other case too",
         kNone,
         add_input({"2", "13", "N", "a", "1"}) + add_input({"3", "13", "N", "A", "1"}),
         {"KOVA.CFG: a new-file section and 3 conferences; no problems"},
         0},
        {"forty conferences, every one with tag letter A",
         kNone,
         [] {
             std::string input;
             // The example already has conference 1, so counting starts at 2: 39 blocks are added,
             // and the summary says 40 conferences.
             for (int n = 2; n <= 40; ++n)
                 input += add_input({std::to_string(n), "13", "N", "A", "1"});
             return input;
         }(),
         {"KOVA.CFG: a new-file section and 40 conferences; no problems"},
         0},
        {"conference 0 and 65535 are two",
         kNone,
         add_input({"0", "1", "N", "B", "1"}) + add_input({"65535", "1", "N", "C", "1"}),
         {"KOVA.CFG: a new-file section and 3 conferences; no problems"},
         0},
    };
    for (const Case& c : cases)
        expect_case(c);
}

// A line with the bytes of one taken before it in the same place, without a finding, is
// taken as that one was; what else the line holds, or a finding the one before it had,
// must still be told. The example's block, a second like it, then a third as the case has it.
TEST(Check, LinesThatRepeatTheLinesBeforeThem) {
    const std::string second = conference_block({"2", "12", "N", "B", "1"});
    // The reference to `second` is used only while this is called; append keeps its own copy of
    // the joined text.
    const auto then = [&](const std::string& third) { return append(second + third); };
    const std::string summary = "KOVA.CFG: a new-file section and 3 conferences; ";
    // The odd third blocks are written out by hand because conference_block gives only regular
    // ones. The answer X is reported at 35 and again at 41, so a line with a finding can't be used
    // to pass its repeat. The two lines compared in the last case are both 20 bytes long and have
    // the same first and last eight; only the x in the four bytes between them tells them apart,
    // so all bytes have to count.
    const Case cases[] = {
        {"the same lines again",
         then(conference_block({"3", "12", "N", "C", "1"})),
         "",
         {summary + "no problems"},
         0},
        {"one of them ended by LF alone",
         then("\r\nCONF      = 3\r\n  HUBNUM  = 12\r\n  PRIVATE = N\n  TAG     = C\r\n"
              "  NEXTMSG = 1\r\n"),
         "",
         {"KOVA.CFG:41: PRIVATE ends in LF alone, not CR LF", summary + "1 problem"},
         1},
        {"one of them with a byte 26 at its end",
         then("\r\nCONF      = 3\r\n  HUBNUM  = 12\r\n  PRIVATE = N\x1a\r\n  TAG     = C\r\n"
              "  NEXTMSG = 1\r\n"),
         "",
         {"KOVA.CFG:41: byte 26 in PRIVATE, a DOS end-of-file mark, before the end of the file",
          summary + "1 problem"},
         1},
        {"an answer KOVA cannot take, given again",
         append(conference_block({"2", "12", "X", "B", "1"}) +
                conference_block({"3", "12", "X", "C", "1"})),
         "",
         {"KOVA.CFG:35: PRIVATE is \"X\": expected Y or N",
          "KOVA.CFG:41: PRIVATE is \"X\": expected Y or N", summary + "2 problems"},
         1},
        {"one of them in the place of the next",
         then("\r\nCONF      = 3\r\n  HUBNUM  = 12\r\n  HUBNUM  = 12\r\n  TAG     = C\r\n"
              "  NEXTMSG = 1\r\n"),
         "",
         {"KOVA.CFG:41: \"  HUBNUM  = 12\" repeats HUBNUM of line 40",
          "KOVA.CFG:42: PRIVATE is missing before \"  TAG     = C\"", summary + "2 problems"},
         1},
        {"a long line that differs only between its first and last eight bytes",
         append(conference_block({"2", "12", "N", "B", "99999999"}) +
                "\r\nCONF      = 3\r\n  HUBNUM  = 12\r\n  PRIVATE = N\r\n  TAG     = C\r\n"
                "  NEXTMSGx= 99999999\r\n"),
         "",
         {"KOVA.CFG:43: unexpected line \"  NEXTMSGx= 99999999\"",
          "KOVA.CFG:43: NEXTMSG is missing at the end of the file", summary + "2 problems"},
         1},
    };
    for (const Case& c : cases)
        expect_case(c);
}

// The checker keeps only the start of a long line, and a number's digits may go on past
// it: wherever they cross that point, and however the blocks cut them, the number must
// come out whole. Leading zeros of every count up to a kilobyte and more move it there.
TEST(Check, ANumberIsTakenWholeHoweverFarItsDigitsRun) {
    // This builds the quotation that the findings use: up to 64 bytes are shown whole, and from 65
    // on the first 64 are followed by the full length. 64 zeros and a 1 thus end in "(65 bytes)",
    // with the 1 itself not shown.
    const auto quoted = [](const std::string& answer) {
        if (answer.size() <= 64) return "\"" + answer + "\"";
        return "\"" + answer.substr(0, 64) + "\"... (" + std::to_string(answer.size()) + " bytes)";
    };
    const auto with_block = [](const std::string& conference) {
        const std::vector<std::string> answers = {conference, "13", "N", "B", "1"};
        std::string file = example_file() + "\r\n";
        for (std::size_t k = 0; k < answers.size(); ++k)
            file += kConferenceKeys.at(k) + answers[k] + "\r\n";
        return file;
    };
    for (std::size_t zeros = 0; zeros <= 1100; ++zeros) {
        const std::string leading(zeros, '0');
        // The three answers tell a number that is taken whole from one that is cut: with its last
        // digit lost, the first would be 0 and not a repeat of conference 1, the second would be
        // 6553 and in range, and a lost x would turn the third into a valid 1.
        const struct {
            std::string conference;
            std::string finding;  // of line 33, after the answer
        } cases[] = {
            {leading + "1", ": conference 1 is also on line 27"},
            {leading + "65536", ": expected a whole number from 0 to 65535"},
            {leading + "1x", ": expected a whole number from 0 to 65535"},
        };
        for (const auto& c : cases) {
            const std::string expected = "KOVA.CFG:33: CONF is " + quoted(c.conference) +
                                         c.finding +
                                         "\nKOVA.CFG: a new-file section and 2 conferences; "
                                         "1 problem\n";
            // Blocks of 1 bring the digits in one by one, and blocks of 4096 bring long runs of
            // them at once.
            for (const std::size_t block : {1, 4096}) {
                int status = -1;
                std::string errors;
                // There are 1101 counts of zeros, three answers and two block sizes, 6606 runs in
                // all. An ASSERT stops at the first failure, where EXPECT could print thousands of
                // similar ones.
                ASSERT_EQ(check_in_blocks(with_block(c.conference), block, status, errors),
                          expected)
                    << zeros << " zeros, blocks of " << block;
                ASSERT_EQ(status, 1);
            }
        }
    }
}

TEST(Check, TheFileNamedAndFilesThatCannotBeRead) {
    TemporaryDirectory dir;
    std::filesystem::create_directory(dir.file("sub"));
    // The file in the subdirectory has a finding, so the output shows that the path is printed
    // just as it was given, in the finding and in the summary.
    write_bytes(dir.file("sub/OTHER.CFG"), answer(9, "Yes")(example_file()));
    std::filesystem::create_directory(dir.file("KOVA.CFG"));  // a directory in its place
    write_bytes(dir.file("LOCKED.CFG"), example_file());
    // Mode 0 takes away the right to read, and it holds for ordinary users but not for root. The
    // file can still be deleted with its directory, as that depends on the directory's own mode.
    chmod(dir.file("LOCKED.CFG").c_str(), 0);
    // A file that can't be read gives status 2, one line on standard error and nothing on standard
    // output, not even a summary. Status 1 is kept for files that were read and have problems.
    const struct {
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
        int exit_status;
    } cases[] = {
        {{"--check", "sub/OTHER.CFG"},
         "sub/OTHER.CFG:9: APPEND is \"Yes\": expected Y or N\n"
         "sub/OTHER.CFG: a new-file section and 1 conference; 1 problem\n",
         "",
         1},
        {{"--check"}, "", "zuzidez: cannot read KOVA.CFG: Is a directory\n", 2},
        {{"--check", "ABSENT.CFG"},
         "",
         "zuzidez: cannot read ABSENT.CFG: No such file or directory\n",
         2},
        {{"--check", "LOCKED.CFG"}, "", "zuzidez: cannot read LOCKED.CFG: Permission denied\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ProgramRun run = run_without_terminal("", dir.path(), true, c.arguments);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.exit_status, c.exit_status);
    }
}

const std::string kTryHelpLine = "Try 'zuzidez --help' for more information.\n";

TEST(Check, ArgumentsBesideCheckAreUsageErrors) {
    const std::string& try_help = kTryHelpLine;
    // One file at most may be named, and a file attached with "=" counts as that one, so MORE.CFG
    // is too many in both of the first cases. After "--", the words -x and --check are plain
    // arguments and no option, so no check is asked for and the first of them is unexpected.
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
    } cases[] = {
        {{"--check", "KOVA.CFG", "MORE.CFG"}, "zuzidez: unexpected argument 'MORE.CFG'\n"},
        {{"--check=KOVA.CFG", "MORE.CFG"}, "zuzidez: unexpected argument 'MORE.CFG'\n"},
        {{"--", "-x", "--check"}, "zuzidez: unexpected argument '-x'\n"},
        {{"--check", "--bogus"}, "zuzidez: unrecognized option '--bogus'\n"},
        {{"-x", "--check", "KOVA.CFG"}, "zuzidez: invalid option -- 'x'\n"},
        {{"--check", "KOVA.CFG", "-"}, "zuzidez: unexpected argument '-'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errors);
        TemporaryDirectory dir;
        write_bytes(dir.file("KOVA.CFG"), example_file());
        // The input holds a 3, so a program that went to its menu by mistake would have a line to
        // read, and its menu would show up in the output, which has to be empty.
        const ProgramRun run = run_without_terminal("3\n", dir.path(), false, c.arguments);
        EXPECT_EQ(run.output, "");  // no menu
        EXPECT_EQ(run.errors, c.errors + try_help);
        EXPECT_EQ(run.exit_status, 2);
        // A usage error must be found before anything is done with the file.
        EXPECT_EQ(read_bytes(dir.file("KOVA.CFG")), example_file());
    }
    TemporaryDirectory dir;
    const ProgramRun help = run_without_terminal("", dir.path(), false, {"--help"});
    EXPECT_NE(help.output.find("       zuzidez [-C DIR] --check [FILE]\n"), std::string::npos);
}

// FILE as getopt_long gives it: after --check or anywhere among the options, attached
// (--check=FILE), after "--" when it looks like an option; "-" is standard input, named
// so in the findings and the messages.
TEST(Check, TheFileAsTheCommandLineGivesIt) {
    TemporaryDirectory dir;
    const std::string damaged = answer(9, "Yes")(example_file());
    write_bytes(dir.file("KOVA.CFG"), example_file());
    // This file's name looks like an option, so it can be reached only by attaching it with "=" or
    // by placing it after "--".
    write_bytes(dir.file("-x"), damaged);
    write_bytes(dir.file("damaged"), damaged);
    // The name is given twice, since both the finding and the summary start with it.
    const auto findings = [](const std::string& name) {
        return name + ":9: APPEND is \"Yes\": expected Y or N\n" + name +
               ": a new-file section and 1 conference; 1 problem\n";
    };
    const std::string clean = "KOVA.CFG: a new-file section and 1 conference; no problems\n";
    // The commands go through the shell, so they can redirect standard input. getopt_long accepts
    // a shortened option when it is unambiguous, hence --chec. Only the bare "-" means standard
    // input: "./-" is looked up as a file, which isn't there. With "<." standard input is a
    // directory, which can be opened but not read.
    const struct {
        const char* command;  // after the program's name
        std::string output;
        std::string errors;
        int exit_status;
    } cases[] = {
        {"--check", clean, "", 0},
        {"--chec", clean, "", 0},
        {"--check KOVA.CFG", clean, "", 0},
        {"KOVA.CFG --check", clean, "", 0},
        {"--check=damaged", findings("damaged"), "", 1},
        {"--check=-x", findings("-x"), "", 1},
        {"--check -- -x", findings("-x"), "", 1},
        {"-- -x --check", "", "zuzidez: unexpected argument '-x'\n" + kTryHelpLine, 2},
        {"--check - <damaged", findings("standard input"), "", 1},
        {"- --check <damaged", findings("standard input"), "", 1},
        {"--check=- <KOVA.CFG",
         "standard input: a new-file section and 1 conference; no problems\n", "", 0},
        {"--check ./- <damaged", "", "zuzidez: cannot read ./-: No such file or directory\n", 2},
        {"--check - <.", "", "zuzidez: cannot read standard input: Is a directory\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const ProgramRun run =
            run_shell(std::string("\"$ZUZIDEZ\" ") + c.command + " >.out 2>.errors", dir.path());
        EXPECT_EQ(read_bytes(dir.file(".out")), c.output);
        EXPECT_EQ(read_bytes(dir.file(".errors")), c.errors);
        EXPECT_EQ(run.exit_status, c.exit_status);
    }
}

TEST(Check, FindingsThatCannotBeWrittenAreAFailure) {
    // Both kinds of file are tried, because the failed write must replace a status of 0 as well as
    // one of 1.
    for (const bool damaged : {false, true}) {
        TemporaryDirectory dir;
        write_bytes(dir.file("KOVA.CFG"),
                    damaged ? answer(9, "Yes")(example_file()) : example_file());
        // Opening /dev/full works, but writes to it fail with "No space left on device". Output
        // this short may wait in a stdio buffer, so the error can appear as late as the final
        // flush, and it must still change the status. The shell saves that status in a file
        // because the echo after the program would hide it.
        run_shell("\"$ZUZIDEZ\" --check >/dev/full 2>.errors; echo $? >.status", dir.path());
        EXPECT_EQ(read_bytes(dir.file(".errors")),
                  "zuzidez: write error: No space left on device\n");
        EXPECT_EQ(read_bytes(dir.file(".status")), "2\n");
    }
}

TEST(Check, AFailedReadStopsWithTheFindingsSoFar) {
    const std::string bytes = answer(9, "Yes")(example_file());
    std::size_t calls = 0;
    MemoryStream out;
    MemoryStream errors;
    const int status = zuzidez::check_config(
        "KOVA.CFG",
        [&](char* buffer, std::size_t) -> long {
            // The first call delivers the start of the file and the second one fails, with errno
            // set just before the return, as read does. The checker takes its message from errno.
            if (calls++ > 0) {
                errno = EIO;
                return -1;
            }
            std::memcpy(buffer, bytes.data(), 300);
            return 300;
        },
        out.file(), errors.file());
    // The finding made before the failure is still printed, but no summary follows, since the
    // counts would cover only a part of the file.
    EXPECT_EQ(out.text(), "KOVA.CFG:9: APPEND is \"Yes\": expected Y or N\n");
    EXPECT_EQ(errors.text(), "zuzidez: cannot read KOVA.CFG: Input/output error\n");
    EXPECT_EQ(status, 2);
}

// Whatever the bytes, every finding is one line of printable text, in line order, and
// the blocks they come in change nothing.
TEST(Check, ArbitraryBytesGiveFindingsNeverACrash) {
    // The seed is fixed and the standard lays down the sequence of mt19937, so each run checks the
    // same bytes and a failure can be repeated.
    std::mt19937 random(13);
    std::string bytes;
    // Each of the 256 byte values goes in once at the start, so none is left to chance.
    for (int n = 0; n < 256; ++n)
        bytes += static_cast<char>(n);
    const std::string pieces[] = {
        "\r\n",          "\r",  "\n",          "\x1a",       "CONF      = 1",
        "  TAG     = A", "; x", "IMPORTTAG= ", "SYSTEM   = "};
    while (bytes.size() < 200000) {
        // About one step in three adds a piece that means something to the checker, such as a line
        // end, a key text or a byte 26. Purely random bytes would hardly ever form a key and would
        // leave most paths untried.
        if (random() % 3 == 0) {
            bytes += pieces[random() % std::size(pieces)];
        } else {
            bytes += static_cast<char>(random() % 256);
        }
    }
    int status = -1;
    std::string errors;
    // This block size is larger than the whole input, so here only the checker's own buffer limits
    // a read. The result is the measure for the small blocks at the end.
    const std::string whole = check_in_blocks(bytes, 1 << 20, status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors, "");
    std::istringstream lines(whole);
    std::string line;
    unsigned long last = 0;
    // The class from blank to tilde covers the printable ASCII characters, so a raw control or
    // 8-bit byte in a finding would not match. A line number is required after the name, which
    // keeps the summary from matching too.
    const std::regex finding("KOVA\\.CFG:([0-9]+): [ -~]+");
    const std::regex summary("KOVA\\.CFG: .* and .*; [0-9]+ problems");
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        std::smatch m;
        if (std::regex_match(line, m, finding)) {
            // Equal numbers are allowed because one line can have several findings, for example a
            // bad answer and a wrong line end.
            EXPECT_GE(std::stoul(m[1]), last) << line;
            last = std::stoul(m[1]);
        } else {
            // A line that is no finding may only be the summary, and only as the last line: peek
            // gives EOF when nothing follows it.
            EXPECT_TRUE(lines.peek() == EOF && std::regex_match(line, summary)) << line;
        }
    }
    // Without a good number of lines, the checks on form and order in the loop would prove very
    // little.
    EXPECT_GT(count, 100u);
    for (const std::size_t block : {1, 5, 64}) {
        EXPECT_EQ(check_in_blocks(bytes, block, status, errors), whole) << block;
    }
}

// Peak memory is the same for a file of 5 MiB that gives every conference number once
// and for one of 32 MiB with a 16 MiB line and 200,000 conferences.
TEST(Check, MemoryDoesNotGrowWithTheFile) {
#ifdef ZUZIDEZ_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator keeps freed memory";
#endif
    TemporaryDirectory dir;
    // Numbers go from 0 to 65535 and then start again. The first file thus has each of them once,
    // with 1 given by the example as well, while the 200,000 blocks of the second go round three
    // times and part of a fourth.
    const auto write_with_blocks = [&](const std::string& name, const std::string& start,
                                       int blocks) {
        std::string file = start;
        for (int n = 0; n < blocks; ++n)
            file += conference_block({std::to_string(n % 65536), "1", "N", "A", "1"});
        write_bytes(dir.file(name), file);
    };
    write_with_blocks("NUMBERS.CFG", example_file(), 65536);
    write_with_blocks("BIG.CFG", answer(3, std::string(16 << 20, 'L'))(example_file()), 200000);
    const auto peak_kib = [&](const std::string& file) {
        // GNU time writes the program's highest resident size in KiB to .peak and passes on its
        // exit status. The findings go to /dev/null, so they take up no memory in the test.
        const ProgramRun run =
            run_shell("/usr/bin/time -f %M -o .peak \"$ZUZIDEZ\" --check " + file + " >/dev/null",
                      dir.path());
        // Status 1 is right for both files: even in the first, the block for conference 1 repeats
        // the one in the example. It also shows that the file was read to the end and not given up
        // with status 2.
        EXPECT_EQ(run.exit_status, 1) << file;
        // GNU time puts a line about the exit status before the figure.
        const std::string peak = read_bytes(dir.file(".peak"));
        // The search starts at `size() - 2`, before the closing newline, and so finds the start of
        // the last line. In a status line followed by "3000\n", this leaves "3000\n", and atol
        // stops at the newline. With a single line, rfind gives npos, and adding 1 makes the start
        // 0.
        return std::atol(peak.substr(peak.rfind('\n', peak.size() - 2) + 1).c_str());
    };
    const long numbers = peak_kib("NUMBERS.CFG");
    const long big = peak_kib("BIG.CFG");
    // atol gives 0 for text that is no number. Without these two checks, two failed measurements
    // would have a difference of 0 and pass.
    EXPECT_GT(numbers, 0);
    EXPECT_GT(big, 0);
    // The values are signed, so a second file that needs less than the first passes too. The limit
    // of 256 KiB leaves room for small differences between runs, while keeping the 16 MiB line in
    // memory would go far beyond it.
    EXPECT_LT(big - numbers, 256) << "KiB: " << numbers << " for 5 MiB, " << big << " for 32 MiB";
}

// At a terminal --check prints its lines where the shell's cursor is and paints nothing:
// no screen cleared, no colour, the terminal's modes as they were.
TEST(Check, AtATerminalItPrintsLinesAndPaintsNothing) {
    TemporaryDirectory source;
    write_bytes(source.file("KOVA.CFG"), answer(9, "Yes")(example_file()));
    // The session runs in a directory of its own, so the file is first copied there. The checker's
    // status is saved in s because the second stty would overwrite it, and the subshell hands it
    // on as the status of the whole command.
    TmuxSession tmux("cp '" + source.file("KOVA.CFG") + "' . && stty -g >.before && " + program() +
                         " --check; s=$?; stty -g >.after; (exit $s)",
                     terminal_environment());
    EXPECT_EQ(tmux.exit_status(), 1);
    const auto screen = tmux.snapshot();
    EXPECT_EQ(screen->row_text(0), "KOVA.CFG:9: APPEND is \"Yes\": expected Y or N");
    EXPECT_EQ(screen->row_text(1), "KOVA.CFG: a new-file section and 1 conference; 1 problem");
    // The two lines of output fill rows 0 and 1, so the 23 rows below them must be blank.
    for (int row = 2; row < 25; ++row)
        EXPECT_EQ(screen->row_text(row), "") << row;
    EXPECT_EQ(screen->cell(0, 0).foreground.kind, ShownColour::Kind::default_colour);
    EXPECT_EQ(screen->cell(0, 0).background.kind, ShownColour::Kind::default_colour);
    EXPECT_EQ(read_bytes(tmux.directory() + "/.before"), read_bytes(tmux.directory() + "/.after"));
    // Two empty files would also be equal, so this makes sure that stty really reported the modes.
    EXPECT_FALSE(read_bytes(tmux.directory() + "/.before").empty());
}

// README.md shows --check on the worked example's file damaged as it says: these lines.
TEST(Check, TheReadmeExampleIsTheProgramsOwn) {
    TemporaryDirectory dir;
    // The order of the steps matters. The byte 26 has to be in the file before the block is added,
    // so that the block stands behind it, and the last line end is cut only after that, because
    // the cut is meant for the added block. That block's number 1 repeats the conference of the
    // example.
    write_bytes(dir.file("KOVA.CFG"), both(both(answer(9, "Yes"), answer(14, "A tagline")),
                                           append("\x1a"))(example_file()));
    run_writer(dir.path(), add_input({"1", "12", "Y", "B", "5"}));
    write_bytes(dir.file("KOVA.CFG"), cut_from_end(2)(read_bytes(dir.file("KOVA.CFG"))));
    const ProgramRun run = run_without_terminal("", dir.path(), false, {"--check"});
    const std::string readme = read_bytes(ZUZIDEZ_README);
    // The comment in the README marks the right code block, and the command line belongs to the
    // searched text, so the part compared starts with the first line of output.
    const std::string mark = "<!-- check: damaged -->\n```text\n$ zuzidez --check\n";
    const std::size_t begin = readme.find(mark);
    ASSERT_NE(begin, std::string::npos) << "README.md shows no --check example";
    const std::size_t end = readme.find("```\n", begin + mark.size());
    // The example must match byte for byte, up to the closing fence. A change to the wording of a
    // finding therefore has to be made in the README as well.
    EXPECT_EQ(readme.substr(begin + mark.size(), end - begin - mark.size()), run.output);
    EXPECT_EQ(run.exit_status, 1);
}

}  // namespace
