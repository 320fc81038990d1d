// The add dialogue run on an emulated terminal (libvterm), watched at every wait for
// keys: what the terminal was sent by then, and what KOVA.CFG holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SOURCE/dialogues/menu.hpp"
#include "SOURCE/run/run.hpp"
#include "console/console.hpp"
#include "console/painter/terminal_profile.hpp"
#include "tests/support/directory_files.hpp"
#include "tests/support/emulated_terminal.hpp"
#include "tests/support/test_support.hpp"

namespace {

struct Wait {
    int writes;            // to the terminal so far
    std::string file;      // KOVA.CFG's bytes
    std::string new_file;  // those of the new file being written beside it, if any
};

std::string new_file_beside() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().filename().string().starts_with("KOVA.CFG.zuzidez-"))
            return read_bytes(entry.path().string());
    }
    return "";
}

// A FIFO or a device is not read: the reading would be a reader for its writer.
std::string regular_file_bytes(const std::string& path) {
    return std::filesystem::is_regular_file(path) ? read_bytes(path) : "";
}

// The first cell past the screen's 80 columns that shows a colour, described; empty
// where none does.
std::string colour_beyond_the_screen(const VtermScreen& shown) {
    for (int row = 0; row < shown.rows(); ++row) {
        for (int column = 80; column < shown.columns(); ++column) {
            const ShownCell cell = shown.cell(column, row);
            if (cell.background != ShownColour{} || cell.chars[0] != 0)
                return "column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1);
        }
    }
    return "";
}

class WatchedTerminal final : public console::TerminalPort {
  public:
    explicit WatchedTerminal(int columns = 80, int rows = 25) : terminal(columns, rows) {}

    Read read(char* buffer, std::size_t size, int timeout_ms) override {
        waits.push_back({terminal.writes(), regular_file_bytes("KOVA.CFG"), new_file_beside()});
        if (colour_beyond.empty()) colour_beyond = colour_beyond_the_screen(terminal.shown());
        return terminal.read(buffer, size, timeout_ms);
    }
    bool write(std::string_view bytes) override { return terminal.write(bytes); }
    console::Size size() override { return terminal.size(); }
    Events take_events() override { return terminal.take_events(); }
    void set_farewell(std::string_view bytes) override { terminal.set_farewell(bytes); }

    EmulatedTerminal terminal;
    std::vector<Wait> waits;
    std::string file_at_the_end;
    std::string colour_beyond;  // at the first wait where a cell past column 80 showed one
};

// The program from its menu to its end on `terminal`, in a directory of its own that
// `set_up` makes ready; `after` looks at it once the program has ended.
void run_menu_in(WatchedTerminal& terminal, const std::function<void()>& set_up,
                 const std::function<void()>& after = {}) {
    const std::filesystem::path was = std::filesystem::current_path();
    char pattern[] = "/tmp/zuzidez-dialogue-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::current_path(pattern);
    set_up();
    console::TerminalProfile profile;
    profile.colours = console::Colours::ansi16;
    {
        zuzidez::Run run{console::Console::on_terminal(terminal, profile)};
        zuzidez::menu_loop(run);
    }
    if (after) after();
    terminal.file_at_the_end = regular_file_bytes("KOVA.CFG");
    std::filesystem::current_path(was);
    std::filesystem::remove_all(pattern);
}

// The same where KOVA.CFG holds `old_file` to begin with.
void run_menu(WatchedTerminal& terminal, const std::optional<std::string>& old_file = {}) {
    run_menu_in(terminal, [&] {
        if (old_file) write_bytes("KOVA.CFG", *old_file);
    });
}

const std::vector<std::string> kAnswers = {"1", "12", "N", "A", "1"};

// The menu choice, each answer and choice 3 typed ahead, then the program run.
void type_dialogue_then_exit(WatchedTerminal& t, const std::string& choice,
                             const std::vector<std::string>& answers) {
    t.terminal.type(choice + "\r");
    for (const std::string& answer : answers)
        t.terminal.type(answer + "\r");
    t.terminal.type("3\r");
    run_menu(t);
}

std::string first_lines(const std::string& text, std::size_t lines) {
    std::size_t end = 0;
    for (std::size_t k = 0; k < lines; ++k)
        end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
}

// KOVA.CFG changes only once the last answer is in: a block is appended whole; a new
// file's answers are each in the file beside it before the next key is read, though the
// next question is painted before it is written.
TEST(DialogueAtATerminal, KOVACFGChangesOnlyAfterTheLastAnswer) {
    {
        SCOPED_TRACE("entry 2");
        WatchedTerminal t;
        type_dialogue_then_exit(t, "2", kAnswers);
        // The waits: at the menu, after the menu choice, after each answer but the last
        // (which ends the dialogue), back at the menu.
        ASSERT_EQ(t.waits.size(), kAnswers.size() + 2);
        for (std::size_t k = 0; k + 1 < t.waits.size(); ++k)
            EXPECT_EQ(t.waits[k].file, "") << "at wait " << k;
        EXPECT_EQ(t.waits.back().file, conference_block(kAnswers));
    }
    {
        SCOPED_TRACE("entry 1");
        const std::vector<std::string> answers = numbered("new ", kNewFileAnswerCount);
        WatchedTerminal t;
        type_dialogue_then_exit(t, "1", answers);
        ASSERT_EQ(t.waits.size(), answers.size() + 2);
        const std::string whole = new_file(answers);
        for (std::size_t k = 0; k + 1 < answers.size(); ++k) {
            SCOPED_TRACE("the wait after answer " + std::to_string(k + 1));
            EXPECT_EQ(t.waits[k + 2].file, "");
            // The two comment lines and the entries answered so far.
            EXPECT_EQ(t.waits[k + 2].new_file, first_lines(whole, 2 + k + 1));
        }
        EXPECT_EQ(t.waits.back().file, whole);
        EXPECT_EQ(t.waits.back().new_file, "");
    }
}

// A paste of the five answers is taken in one read: the screen after it comes in one
// write, not one for each question.
TEST(DialogueAtATerminal, APasteOfTheAnswersPaintsOneScreen) {
    WatchedTerminal t;
    t.terminal.type("2\r");
    std::string pasted = "\x1b[200~";
    for (const std::string& answer : kAnswers)
        pasted += answer + "\r";
    t.terminal.type(pasted + "\x1b[201~");
    t.terminal.type("3\r");
    run_menu(t);
    // The waits: at the menu, at the first question, back at the menu.
    ASSERT_EQ(t.waits.size(), 3u);
    EXPECT_EQ(t.waits[2].writes - t.waits[1].writes, 1);
    EXPECT_EQ(t.waits[2].file, conference_block(kAnswers));
}

// A paste answers the prompt it began at and the later questions of its dialogue; what
// is left of it then is dropped with a bell, so it never chooses from the menu. Keys typed
// by hand, ahead or after the paste, are kept: here a second conference, then choice 3.
TEST(DialogueAtATerminal, APastePastTheLastQuestionChoosesNothingFromTheMenu) {
    const std::vector<std::string> by_hand = {"7", "70", "Y", "B", "700"};
    std::string typed = "2\r";
    for (const std::string& answer : by_hand)
        typed += answer + "\r";
    typed += "3\r";
    const std::string start = "\x1b[200~";
    const std::string end = "\x1b[201~";
    const std::string answers = lines_of(kAnswers);
    const std::string both_blocks = conference_block(kAnswers) + conference_block(by_hand);
    const struct {
        const char* name;
        std::vector<std::string> reads;
        std::string file;
        int bells;
    } cases[] = {
        {"begun at the first question",
         {"2\r", start + answers + "1\nWILDCAT3\n" + end, typed},
         both_blocks,
         1},
        {"begun at the menu: its first line is the choice",
         {start + "2\n" + answers + "1\nWILDCAT3\n" + end, typed},
         both_blocks,
         1},
        {"begun at the menu, choosing no entry",
         {start + "x\n2\n1\n" + end, typed},
         conference_block(by_hand),
         1},
        {"its rest still on its way, the end mark cut",
         {"2\r", start + answers + "1\nWILD", "CAT3\n\x1b[2", "01~" + typed},
         both_blocks,
         1},
        {"typed on at once after its end",
         {"2\r", start + answers + "1\n" + end + typed},
         both_blocks,
         1},
        {"ending with the dialogue, in CR LF: nothing dropped, no bell",
         {"2\r", start + "1\r\n12\r\nN\r\nA\r\n1\r\n" + end, typed},
         both_blocks,
         0},
        {"ending with its last answer's CR, the LF in the next read",
         {"2\r", start + "1\r\n12\r\nN\r\nA\r\n1\r", "\n" + end, typed},
         both_blocks,
         0},
        {"not a paste: keys typed ahead choose from the menu",
         {"2\r" + answers + typed},
         both_blocks,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedTerminal t;
        for (const std::string& read : c.reads)
            t.terminal.type(read);
        run_menu(t);
        EXPECT_EQ(t.file_at_the_end, c.file);
        const std::string& written = t.terminal.written();
        EXPECT_EQ(std::count(written.begin(), written.end(), '\a'), c.bells);
    }
}

// Up calls back the answers given to the same question earlier in the run, newest
// first, then what KOVA.CFG held for it when the dialogue began: a new file's entry in
// the question's place, or that entry of each block, the last block first. Each is
// offered once, and Enter alone stores what the line shows.
TEST(DialogueAtATerminal, UpCallsBackTheEarlierAnswersToTheSameQuestion) {
    const std::string up = "\x1b[A";
    const std::string down = "\x1b[B";
    const std::vector<std::string> old_answers = numbered("old ", kNewFileAnswerCount);
    const std::string old_new_file = new_file(old_answers);
    const std::vector<std::string> first = {"1", "12", "N", "A", "1"};
    const std::vector<std::string> second = {"2", "20", "Y", "B", "200"};
    const std::string blocks = old_new_file + conference_block(first) + conference_block(second);
    std::vector<std::string> all_up(kNewFileAnswerCount, up + "\r");
    std::vector<std::string> edited = old_answers;
    all_up[0] = up + "X\r";  // edited as a typed answer
    edited[0] += "X";
    all_up[15] = up + "\x01" + "\x0b" + "new\r";
    edited[15] = "new";
    std::vector<std::string> typed_alone(kNewFileAnswerCount, "");
    typed_alone[0] = "X";
    typed_alone[15] = "new";
    const struct {
        const char* name;
        std::optional<std::string> old_file;
        std::vector<std::string> reads;  // the whole run's keys, choice 3 at the end
        std::string file;                // KOVA.CFG at the end
    } cases[] = {
        {"entry 1 over an old file: each question its own entry, the tags in their places",
         old_new_file,
         {"1\r", lines_of(all_up), "3\r"},
         new_file(edited)},
        {"entry 1 over a file of blocks alone: nothing to call back",
         conference_block(first),
         {"1\r", lines_of(all_up), "3\r"},
         new_file(typed_alone)},
        {"entry 2 over an old file: the last block first, then the one before",
         blocks,
         {"2\r", up + "\r", up + up + "\r", up + up + up + "\r", up + down + "\r", "\x10\x10\x0e\r",
          "3\r"},
         blocks + conference_block({"2", "12", "N", "", "200"})},
        {"entry 2 twice in one run: this run's answer first, repeats offered once",
         old_new_file + conference_block(first),
         {"2\r", lines_of({"7", "70", "Y", "C", "700"}), "2\r", up + "\r", up + up + "\r",
          up + up + up + "\r", "8\r", up + up + "\r", "3\r"},
         old_new_file + conference_block(first) + conference_block({"7", "70", "Y", "C", "700"}) +
             conference_block({"7", "12", "N", "8", "1"})},
        {"after a first dialogue in a run with no file before it",
         std::nullopt,
         {"2\r", lines_of(first), "2\r", lines_of(std::vector<std::string>(5, up)), "3\r"},
         conference_block(first) + conference_block(first)},
        {"the menu calls back menu choices, and a question none of them",
         std::nullopt,
         {"2\r", "5\r", up + "9\r", lines_of({"N", "A", "1"}), up + "\r", up + up + "\r", up + "\r",
          up + "\r", up + "\r", up + "\r", "3\r"},
         conference_block({"5", "9", "N", "A", "1"}) + conference_block({"5", "9", "N", "A", "1"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedTerminal t;
        for (const std::string& read : c.reads)
            t.terminal.type(read);
        run_menu(t, c.old_file);
        EXPECT_EQ(t.file_at_the_end, c.file);
    }
}

// Lines a file's reader could not take for an answer give nothing to call back: a
// control byte, more than an answer holds, a key not written as the dialogue writes it.
TEST(DialogueAtATerminal, UpCallsBackNothingOfADamagedLine) {
    const std::string up = "\x1b[A";
    const std::string long_value(kLineBound + 1, 'L');
    const std::string bound_value(kLineBound, 'B');
    const struct {
        const char* name;
        std::string old_file;
        std::string first_answer;  // the first question, after Up
    } cases[] = {
        {"a good line", "CONF      = 3\r\n", "3"},
        {"a lone LF and no line end at the end", "CONF      = 3\nCONF      = 4", "4"},
        {"a tab in the value", "CONF      = 3\r\nCONF      = 4\t5\r\n", "3"},
        {"a DOS mark inside",
         "CONF      = 3\r\nCONF      = 4\x1a"
         "5\r\n",
         "3"},
        {"a DOS mark ending the file", "CONF      = 3\r\nCONF      = 4\r\n\x1a", "4"},
        {"an answer's bound", "CONF      = 3\r\nCONF      = " + bound_value + "\r\n", bound_value},
        {"past an answer's bound", "CONF      = 3\r\nCONF      = " + long_value + "\r\n", "3"},
        {"a key spaced otherwise", "CONF      = 3\r\nCONF = 4\r\n", "3"},
        // Not NULs alone after the last line, which a run cuts off as an append's torn tail.
        {"binary bytes", std::string("\0\xff\x1b[2J\r\n\0x", 10), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedTerminal t;
        t.terminal.type("2\r" + up + "\r" + lines_of({"12", "N", "A", "1"}) + "3\r");
        run_menu(t, c.old_file);
        EXPECT_EQ(t.file_at_the_end,
                  c.old_file + conference_block({c.first_answer, "12", "N", "A", "1"}));
    }
}

// A file the program may append to but not read still takes its block; nothing is
// called back from it.
TEST(DialogueAtATerminal, AFileThatCannotBeReadGivesNothingToCallBack) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 0200";
    const std::string old_block = conference_block({"3", "30", "Y", "B", "300"});
    WatchedTerminal t;
    t.terminal.type("2\r\x1b[A\r" + lines_of({"12", "N", "A", "1"}) + "3\r");
    run_menu_in(
        t,
        [&] {
            write_bytes("KOVA.CFG", old_block);
            ::chmod("KOVA.CFG", 0200);
        },
        [] { ::chmod("KOVA.CFG", 0600); });
    EXPECT_EQ(t.file_at_the_end, old_block + conference_block({"", "12", "N", "A", "1"}));
}

// A FIFO named KOVA.CFG is not opened to call back what it holds: its writer, waiting
// for a reader, would be let go on to a pipe that closes at once.
TEST(DialogueAtATerminal, AFIFOIsNotOpenedToCallBackWhatItHolds) {
    WatchedTerminal t;
    t.terminal.type("2\r\x1b[A\r3\r");
    pid_t writer = -1;
    bool writer_waits = false;
    run_menu_in(
        t,
        [&] {
            ASSERT_EQ(::mkfifo("KOVA.CFG", 0600), 0);
            writer = ::fork();
            if (writer == 0) {
                ::open("KOVA.CFG", O_WRONLY);  // waits for a reader
                ::_exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        },
        [&] {
            writer_waits = ::waitpid(writer, nullptr, WNOHANG) == 0;
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
        });
    ASSERT_GT(writer, 0);
    EXPECT_TRUE(writer_waits);
}

// On a terminal wider than the screen the columns past 80 keep the terminal's own
// colours at every wait, whatever the menu and the dialogues paint: an erase to the
// line's end in a dialogue's blue would colour them to the terminal's edge.
TEST(DialogueAtATerminal, NothingIsColouredPastTheScreensLastColumn) {
    const std::vector<std::string> answers = numbered("new ", kNewFileAnswerCount);
    for (const auto& [columns, rows] :
         {std::pair{81, 25}, std::pair{100, 30}, std::pair{200, 60}}) {
        for (const auto& [choice, typed] :
             {std::pair{std::string("2"), kAnswers}, std::pair{std::string("1"), answers}}) {
            SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows) + ", choice " +
                         choice);
            WatchedTerminal t(columns, rows);
            type_dialogue_then_exit(t, choice, typed);
            ASSERT_GE(t.waits.size(), typed.size());
            EXPECT_EQ(t.colour_beyond, "");
            EXPECT_EQ(colour_beyond_the_screen(t.terminal.shown()), "");
        }
    }
}

}  // namespace
