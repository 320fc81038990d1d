// Standard output that fails or is interrupted, and file names that carry escape
// sequences: a script's dialogues are written as answered and the run ends with the
// reason; nothing is lost to a signal; no name reaches the terminal as a control sequence.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"

namespace {

constexpr const char* kOldFile = "SYSTEM   = OLD\r\n";

std::vector<std::string> block_answers(int n) {
    return {std::to_string(n), std::to_string(n + 1), "Y", "B", std::to_string(n + 2)};
}

std::string blocks(int count) {
    std::string out;
    for (int n = 0; n < count; ++n)
        out += conference_block(block_answers(n));
    return out;
}

std::string add_dialogues(int count) {
    std::string input;
    for (int n = 0; n < count; ++n)
        input += add_input(block_answers(n));
    return input;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n') + 1);
}

// How many whole blocks of `blocks(count)` `file` is, after the old file; -1 when it is
// anything else, such as a block cut short.
int whole_blocks_after_old(const std::string& file, int count) {
    if (!file.starts_with(kOldFile)) return -1;
    const std::string written = file.substr(std::string(kOldFile).size());
    for (int n = 0; n <= count; ++n)
        if (written == blocks(n)) return n;
    return -1;
}

constexpr int kDialogues = 200;   // enough menus that standard output fills its buffer
constexpr int kLimitBlocks = 64;  // `ulimit -f` counts blocks of 512 bytes
constexpr std::size_t kLimitBytes = kLimitBlocks * 512;
constexpr std::size_t kRoomLeft = 100;  // in standard output's file below the limit

// A script's menus and questions are for no one to read: output that refuses them stops
// no dialogue, and the reason is the run's last word.
TEST(StandardOutput, AFailedWriteIsReportedOnceTheScriptIsWritten) {
    const struct Case {
        const char* name;
        const char* setup;  // shell words before the program, standard output's redirection
        const char* reason;
        // Whether some of standard output fitted before it failed.
        bool some_fitted;
    } cases[] = {
        // The first write, of the first menu, fails.
        {"a full device", "\"$ZUZIDEZ\" >/dev/full", "No space left on device", false},
        // The first writes fit; one, once the buffer is full, goes past the limit
        // (short, then refused with EFBIG) after many dialogues have finished.
        {"a file at its size limit", "ulimit -f 64; \"$ZUZIDEZ\" >>../out", "File too large", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const std::string work = dir.file("work");
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        write_bytes(work + "/KOVA.CFG", kOldFile);
        const std::string filler(kLimitBytes - kRoomLeft, 'f');
        write_bytes(dir.file("out"), filler);
        write_bytes(dir.file("in"), add_dialogues(kDialogues) + "3\n");
        const ProgramRun run =
            run_shell(std::string(c.setup) + " <../in 2>../errors; echo $? >../status", work);
        EXPECT_EQ(read_bytes(dir.file("status")), "1\n");
        EXPECT_EQ(read_bytes(dir.file("errors")),
                  std::string("zuzidez: cannot write standard output: ") + c.reason + "\n");
        const int finished = whole_blocks_after_old(read_bytes(work + "/KOVA.CFG"), kDialogues);
        EXPECT_EQ(finished, kDialogues) << "KOVA.CFG is not the old file and every block";
        if (!c.some_fitted) continue;
        // Every byte that fitted is the program's, in order: the menus, none lost.
        const std::string out = read_bytes(dir.file("out"));
        EXPECT_EQ(out.size(), kLimitBytes);
        std::string menus;
        while (menus.size() < kRoomLeft)
            menus += kMenuOutput;
        EXPECT_EQ(out.substr(filler.size()), menus.substr(0, kRoomLeft));
    }
}

bool strace_can_trace() {
    return std::system("strace -qq -o /dev/null true 2>/dev/null") == 0;
}

// A write of standard output that a signal interrupts (EINTR), or that a descriptor
// left non-blocking by whoever started the program cannot take yet (EAGAIN), made to
// fail so by strace (only writes to standard output's file are traced): it is tried
// again, nothing lost.
TEST(StandardOutput, AWriteInterruptedOrNotReadyLosesNothing) {
    if (!strace_can_trace()) GTEST_SKIP() << "strace cannot trace here";
    const struct {
        const char* name;
        const char* error;
        const char* when;  // which writes to standard output fail, as strace counts them
    } cases[] = {
        {"the first write", "EINTR", "1"},
        {"every other write", "EINTR", "1+2"},
        {"the farewell's write, twice", "EINTR", "2..3"},
        {"the first write not ready", "EAGAIN", "1"},
        {"every other write not ready", "EAGAIN", "1+2"},
    };
    // The empty line redraws the menu once more: a write between the dialogues and the
    // farewell.
    const std::string input = add_dialogues(2) + "\n3\n";
    std::string expected;
    for (int n = 0; n < 4; ++n)
        expected += kMenuOutput;
    expected += kFarewell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const std::string work = dir.file("work");
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        write_bytes(dir.file("in"), input);
        const std::string command =
            "ASAN_OPTIONS=detect_leaks=0 strace -qq -o ../trace -P '" + dir.file("out") +
            "' -e trace=write -e inject=write:error=" + c.error + ":when=" + c.when +
            " \"$ZUZIDEZ\" <../in >'" + dir.file("out") + "' 2>../errors; echo $? >../status";
        run_shell(command, work);
        ASSERT_NE(read_bytes(dir.file("trace")).find("(INJECTED)"), std::string::npos)
            << "no write was interrupted: " << read_bytes(dir.file("trace"));
        EXPECT_EQ(read_bytes(dir.file("out")), expected);
        EXPECT_EQ(read_bytes(dir.file("status")), "0\n");
        EXPECT_EQ(read_bytes(dir.file("errors")), "");
        EXPECT_EQ(read_bytes(work + "/KOVA.CFG"), blocks(2));
    }
}

// Whether `text` has a byte a terminal would take for part of a control sequence.
bool has_control_bytes(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte >= 0x7F) return true;
    }
    return false;
}

TEST(FileNames, AreQuotedInEveryMessageThatNamesThem) {
    const struct {
        std::string name;
        std::string quoted;
    } names[] = {
        {"K\x1b]0;T\a\x1b[2J.CFG", "K\\x1B]0;T\\x07\\x1B[2J.CFG"},
        {"tab\tline\nend\rdel\x7f", "tab\\x09line\\x0Aend\\x0Ddel\\x7F"},
        {"\x9b"
         "2J and K\xC3\x96VA",
         "\\x9B2J and K\\xC3\\x96VA"},
        {"KOVA.CFG", "KOVA.CFG"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.quoted);
        const struct {
            const char* message;
            std::vector<std::string> arguments;
            bool file_there;
            std::string errors;  // the first line of standard error
            std::string output_starts;
        } cases[] = {
            {"--check of a file that is not there",
             {"--check", n.name},
             false,
             "zuzidez: cannot read " + n.quoted + ": No such file or directory\n",
             ""},
            {"--check of a file with problems", {"--check", n.name}, true, "", n.quoted + ":1: "},
            {"--check=FILE", {"--check=" + n.name}, true, "", n.quoted + ":1: "},
            {"an operand",
             {n.name},
             false,
             "zuzidez: unexpected argument '" + n.quoted + "'\n",
             ""},
            {"an operand after --check FILE",
             {"--check", "KOVA.CFG", n.name},
             false,
             "zuzidez: unexpected argument '" + n.quoted + "'\n",
             ""},
            {"an option",
             {"--" + n.name},
             false,
             "zuzidez: unrecognized option '--" + n.quoted + "'\n",
             ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            TemporaryDirectory dir;
            if (c.file_there) write_bytes(dir.file(n.name), "junk\r\n");
            const ProgramRun run = run_without_terminal("3\n", dir.path(), false, c.arguments);
            EXPECT_EQ(first_line(run.errors), c.errors);
            EXPECT_TRUE(run.output.starts_with(c.output_starts)) << run.output;
            EXPECT_FALSE(has_control_bytes(run.errors)) << run.errors;
            EXPECT_FALSE(has_control_bytes(run.output)) << run.output;
            if (!c.file_there) continue;
            // The summary names the file the same way.
            const std::size_t last = run.output.rfind('\n', run.output.size() - 2);
            EXPECT_TRUE(run.output.substr(last + 1).starts_with(n.quoted + ": ")) << run.output;
        }
    }
}

}  // namespace
