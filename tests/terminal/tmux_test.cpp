// The built program in a real terminal (tmux at 80x25), read back cell by cell.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/tmux_session.hpp"

namespace {

// Each box character takes three bytes in UTF-8, so this line of 39 columns is 117 bytes long.
// expect_menu cuts the 37 dashes out for the bottom edge with substr(3, 37 * 3), past the three
// bytes of the corner.
const std::string kBoxTop = "┌" + [] {
    std::string s;
    for (int n = 0; n < 37; ++n)
        s += "─";
    return s;
}() + "┐";

// Checks the menu's rows, columns and colours; `background_colour` is the PC's.
void expect_menu(const VtermScreen& s, int background_colour) {
    // row_text and cell count rows from 0. Trailing blanks are dropped from the text, so an empty
    // string stands for a row with nothing to read on it, whatever its colours.
    EXPECT_EQ(s.row_text(0), kBoxTop);
    EXPECT_EQ(s.row_text(1), "│  ZUZIDEZ  V1.0                      │");
    EXPECT_EQ(s.row_text(2), "└" + kBoxTop.substr(3, 37 * 3) + "┘");
    for (int row = 3; row < 7; ++row)
        EXPECT_EQ(s.row_text(row), "") << "row " << row + 1;
    EXPECT_EQ(s.row_text(7), "                1. Create Actual KOVA.CFG File");
    EXPECT_EQ(s.row_text(8), "                2. Add A Conference To KOVA.CFG");
    EXPECT_EQ(s.row_text(9), "                3. Exit To Your Environment");
    for (int row = 10; row < 19; ++row)
        EXPECT_EQ(s.row_text(row), "") << "row " << row + 1;
    EXPECT_EQ(s.row_text(19), kPrompt);
    // foreground and background take column and row counted from 1: (17, 8) here is cell(16, 7),
    // the 1 of the first menu line.
    EXPECT_EQ(foreground(s, 1, 1), kWhite);
    EXPECT_EQ(foreground(s, 39, 2), kWhite);
    EXPECT_EQ(foreground(s, 4, 2), kYellow);
    EXPECT_EQ(foreground(s, 17, 8), kLightRed);
    EXPECT_EQ(foreground(s, 17, 9), kLightBlue);
    EXPECT_EQ(foreground(s, 17, 10), kLightRed);
    for (int row : {1, 2, 3, 8, 9, 10})
        EXPECT_EQ(background(s, 17, row), background_colour);
    EXPECT_EQ(s.cell(16, 7).glyph, U'1');  // menu text from column 17
    EXPECT_EQ(s.cell(15, 7).glyph, U' ');
}

TEST(InTmux, FirstMenuAndTheEchoOfTheChoice) {
    TmuxSession tmux(program(), terminal_environment());
    // The program draws while the test runs, so a snapshot is taken after a wait for what it
    // should show; without the wait it could catch a half-drawn screen.
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    expect_menu(*tmux.snapshot(), kBlack);
    EXPECT_EQ(tmux.cursor_row(), 19);
    EXPECT_EQ(tmux.cursor_column(), 17);  // column 18
    tmux.type("7");
    ASSERT_TRUE(tmux.wait_for_row(19, kPrompt + "7"));
    // The echo takes the colours of the cells it lands on (cleared light grey), not the
    // current colour (light red, set last).
    EXPECT_EQ(tmux.snapshot()->cell(17, 19).glyph, U'7');
    EXPECT_EQ(foreground(*tmux.snapshot(), 18, 20), kLightGrey);
    // 7 is no menu choice, so this Enter brings the menu again and the 3 answers that second
    // prompt.
    tmux.key("Enter");
    tmux.type("3");
    tmux.key("Enter");
    EXPECT_EQ(tmux.exit_status(), 0);
}

TEST(InTmux, UnknownChoicesDrawTheMenuAgainOnTheSameBackground) {
    for (const std::string choice : {"", "0", "4", "x", " "}) {
        SCOPED_TRACE("choice \"" + choice + "\"");
        TmuxSession tmux(program(), terminal_environment());
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        tmux.type(choice);
        tmux.key("Enter");
        // The new pass clears in light red: the prompt, written without colour, shows so.
        ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) {
            return menu_shown(s) && foreground(s, 1, 20) == kLightRed;
        }));
        const auto s = tmux.snapshot();
        expect_menu(*s, kBlack);
        EXPECT_EQ(tmux.cursor_column(), 17);
        tmux.type("3");
        tmux.key("Enter");
        EXPECT_EQ(tmux.exit_status(), 0);
    }
}

TEST(InTmux, ChoiceThreeOrTheEndOfInputSaysFarewellAndLeavesDefaultColours) {
    const struct {
        const char* name;
        const char* typed;
        const char* key;
    } cases[] = {{"choice 3", "3", "Enter"}, {"end of input", "", "C-d"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The shell runs echo once the program has ended, so its word shows both where the cursor
        // was left and which colours the terminal was left in.
        TmuxSession tmux(program() + "; echo after", terminal_environment());
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        tmux.type(c.typed);
        tmux.key(c.key);
        ASSERT_EQ(tmux.exit_status(), 0);
        ASSERT_TRUE(tmux.wait_for_row(1, "after"));
        const auto s = tmux.snapshot();
        EXPECT_EQ(s->row_text(0), "Returning To Your Environment");
        for (int row = 2; row < 25; ++row)
            EXPECT_EQ(s->row_text(row), "") << "row " << row + 1;
        EXPECT_EQ(foreground(*s, 1, 1), kLightRed);  // cleared in light red
        // Black is left to the terminal's own background, so no black block stays.
        EXPECT_EQ(s->cell(0, 0).background.kind, ShownColour::Kind::default_colour);
        EXPECT_EQ(s->cell(0, 1).foreground.kind, ShownColour::Kind::default_colour);
        EXPECT_EQ(s->cell(0, 1).background.kind, ShownColour::Kind::default_colour);
    }
}

// Answered or refused before the console is touched: the shell's screen stays as it was.
TEST(InTmux, TheCommandLineIsAnsweredWithoutDrawing) {
    // Each case lists the rows the program must write, from row 1 down, as row 0 belongs to the
    // echo before it.
    const struct {
        const char* arguments;
        int exit_status;
        std::vector<std::string> rows;
    } cases[] = {
        {"--version",
         0,
         {"zuzidez 1.0", "Copyright (c) 2026 The ZUZIDEZ developers",
          "License MIT: this is free software; you are free to change and redistribute it.",
          "There is NO WARRANTY, to the extent permitted by law."}},
        {"--bogus",
         2,
         {"zuzidez: unrecognized option '--bogus'", "Try 'zuzidez --help' for more information."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Had the program cleared the screen, the first echo's word would be gone from row 0. The
        // program is the last command, so the session ends with its status, 0 or 2.
        TmuxSession tmux("echo before; " + program() + " " + c.arguments, terminal_environment());
        ASSERT_EQ(tmux.exit_status(), c.exit_status);
        // Waiting for the last expected row means the ones above it have been written too: with
        // --version that is row 4.
        ASSERT_TRUE(tmux.wait_for_row(static_cast<int>(c.rows.size()), c.rows.back()));
        const auto s = tmux.snapshot();
        EXPECT_EQ(s->row_text(0), "before");
        for (std::size_t k = 0; k < c.rows.size(); ++k)
            EXPECT_EQ(s->row_text(static_cast<int>(k) + 1), c.rows[k]);
        for (int row = static_cast<int>(c.rows.size()) + 1; row < 25; ++row)
            EXPECT_EQ(s->row_text(row), "") << "row " << row + 1;
        EXPECT_FALSE(std::filesystem::exists(tmux.directory() + "/KOVA.CFG"));
    }
}

// The menu's lines still reach the terminal, while the prompt and four line feeds go to out.txt.
// Those feeds make the empty rows between the box and the menu, so without them the first menu
// line stands on row 7 - 4 = 3.
TEST(InTmux, RedirectedStandardOutputMovesTheMenuUp) {
    TmuxSession tmux(program() + " > out.txt", terminal_environment());
    ASSERT_TRUE(tmux.wait_for_row(3, "                1. Create Actual KOVA.CFG File"));
    const auto s = tmux.snapshot();
    EXPECT_EQ(s->row_text(4), "                2. Add A Conference To KOVA.CFG");
    EXPECT_EQ(s->row_text(5), "                3. Exit To Your Environment");
    for (int row = 6; row < 25; ++row)
        EXPECT_EQ(s->row_text(row), "") << "row " << row + 1;
    tmux.type("3");
    tmux.key("Enter");
    ASSERT_EQ(tmux.exit_status(), 0);
    std::ifstream in(tmux.directory() + "/out.txt");
    std::stringstream text;
    // If out.txt could not be opened, nothing is copied and the comparison fails on an empty text.
    text << in.rdbuf();
    // The farewell follows the prompt directly: the echo of the typed 3 does not go through
    // standard output.
    EXPECT_EQ(text.str(), "\r\n\r\n\r\n\nENTER A NUMBER ->Returning To Your Environment\n");
}

TEST(InTmux, ColourFormsOfTheTerminal) {
    // Each case adds entries to the usual environment or replaces them. A ShownColour that is not
    // of kind rgb keeps its rgb at 0, so the cases without colour expect 0.
    const struct {
        const char* name;
        std::map<std::string, std::string> extra;
        ShownColour::Kind kind;
        std::uint32_t light_red_rgb;
    } cases[] = {
        {"24-bit", {{"COLORTERM", "truecolor"}}, ShownColour::Kind::rgb, 0xFF5555},
        {"no colour", {{"NO_COLOR", "1"}}, ShownColour::Kind::default_colour, 0},
        {"dumb terminal", {{"TERM", "dumb"}}, ShownColour::Kind::default_colour, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto environment = terminal_environment();
        for (const auto& [name, value] : c.extra)
            environment[name] = value;
        TmuxSession tmux(program(), environment);
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        const auto s = tmux.snapshot();
        EXPECT_EQ(s->row_text(7), "                1. Create Actual KOVA.CFG File");
        EXPECT_EQ(s->cell(16, 7).foreground.kind, c.kind);
        EXPECT_EQ(s->cell(16, 7).foreground.rgb, c.light_red_rgb);
        tmux.type("3");
        tmux.key("Enter");
        EXPECT_EQ(tmux.exit_status(), 0);
    }
}

TEST(InTmux, CharacterSetsOfTheLocale) {
    const struct {
        const char* lang;
        std::string top_left;
    } cases[] = {{"C.UTF-8", "┌───"}, {"C", "+---"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        TmuxSession tmux(program(), {{"TERM", "tmux-256color"}, {"LANG", c.lang}});
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        // The expected corners differ in length, 12 bytes against 4, so the row is cut to the
        // expected text's own size in bytes.
        EXPECT_EQ(tmux.snapshot()->row_text(0).substr(0, c.top_left.size()), c.top_left);
        tmux.type("3");
        tmux.key("Enter");
        EXPECT_EQ(tmux.exit_status(), 0);
    }
}

TEST(InTmux, TypedTextOtherThanAsciiStaysAsTyped) {
    TmuxSession tmux(program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("éß");
    tmux.key("Enter");
    // After the next menu's repaint the old echo is gone and nothing is garbled.
    ASSERT_TRUE(tmux.wait_for(
        [](const VtermScreen& s) { return menu_shown(s) && foreground(s, 1, 20) == kLightRed; }));
    // The row is compared whole, so a stray byte or an extra character around the second echo
    // would fail the match.
    tmux.type("éß");
    ASSERT_TRUE(tmux.wait_for_row(19, kPrompt + "éß"));
    tmux.key("Enter");
    tmux.type("3");
    tmux.key("Enter");
    EXPECT_EQ(tmux.exit_status(), 0);
}

TEST(InTmux, SignalsLeaveTheTerminalUsableAndEndTheProgramByThem) {
    const struct {
        const char* name;
        int signal;
    } cases[] = {
        {"interrupt", SIGINT}, {"terminate", SIGTERM}, {"hang-up", SIGHUP}, {"quit", SIGQUIT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is saved in s first, since echo would replace it, and then handed on by exit.
        // ulimit -c 0 keeps the quit signal from leaving a core file.
        TmuxSession tmux("(ulimit -c 0; " + program() + "; s=$?; echo \"status $s\"; exit $s)",
                         terminal_environment());
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        ASSERT_EQ(kill(tmux.program_pid(), c.signal), 0);
        // A shell reports a program ended by a signal as 128 plus the signal's number: 130 for
        // SIGINT, 143 for SIGTERM. A program that caught the signal and exited with 0 would fail
        // here.
        ASSERT_EQ(tmux.exit_status(), 128 + c.signal);
        // The shell's lines come below the prompt row (some shells name the signal first).
        const std::string status_line = "status " + std::to_string(128 + c.signal);
        int status_row = -1;
        ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& s) {
            for (int row = 20; row < 25; ++row) {
                if (s.row_text(row) == status_line) status_row = row;
            }
            return status_row >= 0;
        }));
        const auto s = tmux.snapshot();
        EXPECT_EQ(s->row_text(0), kBoxTop);  // the screen stays
        EXPECT_EQ(s->row_text(19), kPrompt);
        EXPECT_EQ(s->cell(0, 20).foreground.kind, ShownColour::Kind::default_colour);
        EXPECT_EQ(s->cell(0, status_row).foreground.kind, ShownColour::Kind::default_colour);
        EXPECT_EQ(s->cell(0, status_row).background.kind, ShownColour::Kind::default_colour);
    }
}

// A signal's end leaves black to the terminal's own background, as choice 3 does: the
// menu stays in its colours, with no black block on a light terminal. (tmux keeps no
// colour of erased cells, so the cells that hold text are the ones read.)
TEST(InTmux, ASignalsEndLeavesBlackToTheTerminal) {
    const struct {
        const char* name;
        // ASSERT_EQ returns from the function it stands in, so it needs a lambda without a result.
        // A failed kill leaves only the lambda, and the test goes on to its waits.
        std::function<void(TmuxSession&)> end;
        int status;
    } cases[] = {
        {"Ctrl-C typed", [](TmuxSession& t) { t.key("C-c"); }, 128 + SIGINT},
        {"terminate", [](TmuxSession& t) { ASSERT_EQ(kill(t.program_pid(), SIGTERM), 0); },
         128 + SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shell = interactive_shell();
        ASSERT_TRUE(shell);
        TmuxSession& tmux = *shell;
        tmux.type("clear; " + program());
        tmux.key("Enter");
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        c.end(tmux);
        // The shell's prompt comes below the prompt row (bash puts a line feed first after
        // Ctrl-C).
        auto below_the_prompt_row = [](const std::string& line) {
            // The predicate holds its own copy of the text, so it does not depend on the string it
            // was made from.
            return [line](const VtermScreen& s) {
                for (int row = 20; row < 25; ++row) {
                    if (s.row_text(row) == line) return true;
                }
                return false;
            };
        };
        // The prompt must be back before anything is typed: keys sent earlier could still reach
        // the program instead of the shell.
        ASSERT_TRUE(tmux.wait_for(below_the_prompt_row("$"))) << tmux.screen_text();
        // The program was the last command of its line, so $? is still its status: 130 after
        // Ctrl-C, 143 after SIGTERM.
        tmux.type("echo status $?");
        tmux.key("Enter");
        ASSERT_TRUE(tmux.wait_for(below_the_prompt_row("status " + std::to_string(c.status))))
            << tmux.screen_text();
        const auto s = tmux.snapshot();
        EXPECT_EQ(s->row_text(0), kBoxTop);
        EXPECT_EQ(s->row_text(7), "                1. Create Actual KOVA.CFG File");
        EXPECT_EQ(s->row_text(19), kPrompt);
        EXPECT_EQ(foreground(*s, 4, 2), kYellow);
        EXPECT_EQ(foreground(*s, 17, 8), kLightRed);
        EXPECT_EQ(foreground(*s, 17, 9), kLightBlue);
        int text_cells = 0;
        for (int row = 0; row < 20; ++row) {
            for (int column = 0; column < 80; ++column) {
                const ShownCell cell = s->cell(column, row);
                if (cell.chars[0] == 0 || cell.glyph == U' ') continue;
                ++text_cells;
                EXPECT_EQ(cell.background.kind, ShownColour::Kind::default_colour)
                    << "black at column " << column + 1 << ", row " << row + 1;
            }
        }
        // Without this, an almost empty screen would pass the colour check. The box, the three
        // menu lines and the prompt have 91 + 75 + 14 = 180 characters other than blanks.
        EXPECT_GT(text_cells, 150);
        EXPECT_EQ(s->cell(0, 20).foreground.kind, ShownColour::Kind::default_colour);
        EXPECT_EQ(s->cell(0, 20).background.kind, ShownColour::Kind::default_colour);
    }
}

// Ctrl-Z at an interactive shell with job control, then fg: the operator's own way.
TEST(InTmux, StopAndContinueRepaintsTheScreen) {
    const auto shell = interactive_shell();
    ASSERT_TRUE(shell);
    TmuxSession& tmux = *shell;
    tmux.type("clear; " + program());
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.key("C-z");
    // How many lines the shell writes is left open, so the row of its message is looked for and
    // kept for the colour checks.
    int stopped_row = -1;
    ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& s) {
        for (int row = 20; row < 25; ++row) {
            if (s.row_text(row).find("Stopped") != std::string::npos) stopped_row = row;
        }
        return stopped_row >= 0;
    }));
    {
        // The shell's lines stand below the menu, in the terminal's own colours.
        const auto s = tmux.snapshot();
        EXPECT_EQ(s->row_text(19), kPrompt);  // the terminal echoes nothing of its own
        EXPECT_EQ(s->cell(0, stopped_row).foreground.kind, ShownColour::Kind::default_colour);
        EXPECT_EQ(s->cell(0, stopped_row).background.kind, ShownColour::Kind::default_colour);
    }
    tmux.type("fg");
    tmux.key("Enter");
    // The menu stays on the screen while the program is stopped, so menu_shown could hold before
    // fg has done anything. Rows 20 and 21 being empty tells that the shell's lines were cleared
    // away by the repaint.
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) {
        return menu_shown(s) && s.row_text(20).empty() && s.row_text(21).empty();
    }));
    expect_menu(*tmux.snapshot(), kBlack);
    EXPECT_EQ(tmux.cursor_row(), 19);
    EXPECT_EQ(tmux.cursor_column(), 17);
    tmux.type("3");
    tmux.key("Enter");
    ASSERT_TRUE(back_at_the_shell(tmux));
    // After fg, $? is the status the resumed program ended with. Row 0 has the farewell and row 1
    // this command, so the answer lands on row 2.
    tmux.type("echo status $?");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "status 0"));
}

TEST(InTmux, ResizedTerminalShowsTheCursorRowAndRecovers) {
    TmuxSession tmux(program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    // The cursor is on row 19 and a screen of 15 rows ends at row 14, so five rows must go off the
    // top for the prompt to stay in sight.
    tmux.resize(60, 15);
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) { return s.row_text(14) == kPrompt; }));
    // Growing again must bring back the five rows that were pushed off the top.
    tmux.resize(120, 40);
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    expect_menu(*tmux.snapshot(), kBlack);
    tmux.type("3");
    tmux.key("Enter");
    EXPECT_EQ(tmux.exit_status(), 0);
}

}  // namespace
