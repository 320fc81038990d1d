// The add dialogue run on an emulated terminal (libvterm), watched at every wait for
// keys: what the terminal was sent by then, and what KOVA.CFG holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SOURCE/menu.hpp"
#include "SOURCE/run.hpp"
#include "console/console.hpp"
#include "console/terminal_profile.hpp"
#include "directory_files.hpp"
#include "emulated_terminal.hpp"
#include "test_support.hpp"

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
        waits.push_back({terminal.writes(), read_bytes("KOVA.CFG"), new_file_beside()});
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

// The program from its menu to its end on `terminal`, in a directory of its own.
void run_menu(WatchedTerminal& terminal) {
    const std::filesystem::path was = std::filesystem::current_path();
    char pattern[] = "/tmp/zuzidez-dialogue-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::current_path(pattern);
    console::TerminalProfile profile;
    profile.colours = console::Colours::ansi16;
    {
        zuzidez::Run run{console::Console::on_terminal(terminal, profile)};
        zuzidez::menu_loop(run);
    }
    terminal.file_at_the_end = read_bytes("KOVA.CFG");
    std::filesystem::current_path(was);
    std::filesystem::remove_all(pattern);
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
        const std::vector<std::string> answers = numbered("new ", 23);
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

// On a terminal wider than the screen the columns past 80 keep the terminal's own
// colours at every wait, whatever the menu and the dialogues paint: an erase to the
// line's end in a dialogue's blue would colour them to the terminal's edge.
TEST(DialogueAtATerminal, NothingIsColouredPastTheScreensLastColumn) {
    const std::vector<std::string> answers = numbered("new ", 23);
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
