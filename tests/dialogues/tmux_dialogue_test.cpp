// Both dialogues in a real terminal (tmux at 80x25): their rows, columns and colours,
// and the menu that follows them.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/tmux_session.hpp"

namespace {

// Runs the program in a tmux pane, presses keys as a user would, and checks what the pane shows
// and what ends up in KOVA.CFG. The tests wait for the menu, choose 1 (a new file) or 2 (a
// conference block), send answers, wait for a known prompt and compare a snapshot with the
// expected rows. Keys are handled by another process, so a wait has to come before a snapshot or a
// cursor check; otherwise the test could read a half-drawn screen. The prompt tables and small
// helpers up front are shared, so a changed prompt or row shows up in several tests.
const std::vector<std::string> kFirstScreenPrompts = {
    "What Is The System For KOVA <e.g. WILDCAT3>? ",
    "What the is drive & path of the work packet? ",
    "What the is drive & path of QWK packet     ? ",
    "What is the drive & path of REP packet     ? ",
    "What is the drive, path, & file name of log? ",
    "e.g. PKZIP -es ! , PKUNZIP -o !            ? ",
    "Y/N                                        ? ",
    "Turn on AT Code filter  Y/N                ? ",
    "Turn on verbose log listing  Y/N           ? ",
    "Use Kova Tagline  Y/N                      ? ",
    "Private name <usually your name>           ? ",
};
// The rows (from 1) of the lines the answers are typed on.
const std::vector<int> kFirstScreenRows = {1, 3, 5, 7, 9, 12, 15, 17, 19, 21, 23};

// Import and Export alternate and each pair shares a number: n = 0 gives Import tag 1, n = 1
// Export tag 1, n = 11 Export tag 6. The number stays one digit for n from 0 to 11, which keeps
// the prompt 45 columns wide like those of the first screen.
std::string tag_prompt(int n) {
    return std::string(n % 2 == 0 ? "Import" : "Export") + " tag " + std::to_string(n / 2 + 1) +
           " < TAG LETTER, TAGLINE >       ? ";
}

// Row texts are compared without trailing blanks, so a prompt still waiting for its answer must
// lose its last space before it can match. The empty check comes first because back() on an empty
// string is undefined.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The text goes in literally, while Enter is sent as a tmux key name. It does not wait for the
// program to react, so calls in a row type ahead; the caller waits where the screen matters.
void answer(TmuxSession& tmux, const std::string& text) {
    tmux.type(text);
    tmux.key("Enter");
}

TEST(DialoguesInTmux, NewFileScreensThenTheMenuOnBlack) {
    TmuxSession tmux(program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "1");
    ASSERT_TRUE(tmux.wait_for_row(0, trimmed(kFirstScreenPrompts[0])));
    {
        const auto s = tmux.snapshot();
        // foreground() and background() count columns and rows from 1, but cell(), row_text() and
        // the cursor count from 0. The echo in column 46 here is therefore cursor column 45.
        EXPECT_EQ(foreground(*s, 1, 1), kWhite);
        EXPECT_EQ(background(*s, 1, 1), kBlue);
        EXPECT_EQ(tmux.cursor_column(), 45);  // the echo from column 46
        EXPECT_EQ(tmux.cursor_row(), 0);
    }
    std::vector<std::string> answers;
    // Only ten of the eleven answers are sent, because the eleventh ends this screen. Stopping at
    // the last prompt leaves the whole first screen up to be compared.
    for (int k = 0; k < 10; ++k) {
        answers.push_back("answer " + std::to_string(k + 1));
        answer(tmux, answers.back());
    }
    ASSERT_TRUE(tmux.wait_for_row(22, trimmed(kFirstScreenPrompts[10])));
    {
        const auto s = tmux.snapshot();
        // Starts with 25 empty rows, so a row not filled in below must be blank on the terminal
        // too, and stray output anywhere fails the comparison.
        std::vector<std::string> expected(25);
        for (int k = 0; k < 11; ++k) {
            // Turns a row counted from 1 into an index from 0: for k = 5, row 12 becomes
            // expected[11], holding the sixth prompt and "answer 6". The prompt at k = 10 has no
            // answer yet, so trimming removes its last space.
            expected[kFirstScreenRows[k] - 1] =
                trimmed(kFirstScreenPrompts[k] + (k < 10 ? answers[k] : ""));
        }
        expected[10] = "What is the packer name and commands, the";
        expected[13] = "Do you want to append to the .REP each time";
        for (int row = 0; row < 25; ++row)
            EXPECT_EQ(s->row_text(row), expected[row]) << "row " << row + 1;
        for (int row : kFirstScreenRows) {
            // The question marks line up in column 44, which is index 43 for cell() and 44 for
            // background() two lines down.
            EXPECT_EQ(s->cell(43, row - 1).glyph, U'?') << "row " << row;
            EXPECT_EQ(foreground(*s, 1, row), kWhite) << "row " << row;
            EXPECT_EQ(background(*s, 44, row), kBlue) << "row " << row;
        }
        // The echo keeps the colours the screen was cleared in: the menu's light red on black.
        EXPECT_EQ(foreground(*s, 46, 1), kLightRed);
        EXPECT_EQ(background(*s, 46, 1), kBlack);
    }
    // The eleventh answer completes the first screen and brings up the tag screen. It is stored as
    // PRIVNAME, which is checked in the file at the end.
    answer(tmux, "THE SYSOP");
    ASSERT_TRUE(tmux.wait_for_row(1, trimmed(tag_prompt(0))));
    // Eleven of the twelve tags, again leaving the last prompt open so that the full tag screen
    // can be compared before the dialogue ends.
    for (int k = 0; k < 11; ++k)
        answer(tmux, "tag" + std::to_string(k));
    ASSERT_TRUE(tmux.wait_for_row(23, trimmed(tag_prompt(11))));
    {
        const auto s = tmux.snapshot();
        EXPECT_EQ(s->row_text(0), "");
        for (int k = 0; k < 12; ++k) {
            // Tag prompts stand on every second row, from index 1 for k = 0 to index 23 for k =
            // 11, with a blank row between them. Below, row + 1 means two things: for background()
            // it is this same row counted from 1, for row_text() it is the next row down.
            const int row = 2 * k + 1;
            EXPECT_EQ(s->row_text(row),
                      trimmed(tag_prompt(k) + (k < 11 ? "tag" + std::to_string(k) : "")));
            EXPECT_EQ(background(*s, 1, row + 1), kBlue);
            if (row < 23) {
                EXPECT_EQ(s->row_text(row + 1), "");
            }
        }
        EXPECT_EQ(foreground(*s, 46, 2), kWhite);  // the tag screen was cleared white on black
        EXPECT_EQ(background(*s, 46, 2), kBlack);
    }
    answer(tmux, "tag11");
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) { return menu_shown(s); }));
    {
        const auto s = tmux.snapshot();
        EXPECT_EQ(foreground(*s, 1, 20), kWhite);  // the menu's screen was cleared white on black
        EXPECT_EQ(background(*s, 17, 8), kBlack);
        // Over no file: what was written, and nothing of an old one.
        EXPECT_EQ(s->row_text(21), "KOVA.CFG written: a new file");
        EXPECT_EQ(background(*s, 1, 22), kBlack);
    }
    answer(tmux, "3");
    EXPECT_EQ(tmux.exit_status(), 0);
    const std::string file = read_bytes(tmux.directory() + "/KOVA.CFG");
    // The leading and closing line ends make the match cover whole lines, and having both settings
    // in one string also proves that they follow each other directly.
    EXPECT_NE(file.find("\r\nSYSTEM   = answer 1\r\nWORK     = answer 2\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nPRIVNAME = THE SYSOP\r\nIMPORTTAG= tag0\r\n"), std::string::npos);
    // The expected ending is 20 bytes long: two line ends of 2 bytes each and 16 for "EXPORTTAG=
    // tag11". Changing the last tag's text means changing this count.
    EXPECT_EQ(file.substr(file.size() - 20), "\r\nEXPORTTAG= tag11\r\n");
}

TEST(DialoguesInTmux, AnAnswerThatRunsOnMovesTheLaterPromptsDown) {
    TmuxSession tmux(program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "1");
    ASSERT_TRUE(tmux.wait_for_row(0, trimmed(kFirstScreenPrompts[0])));
    const std::string long_answer(35, 'L');  // ends in column 80: the cursor runs on
    answer(tmux, long_answer);
    // The 45 columns of prompt and 35 of answer fill row 0 exactly, so the cursor has already
    // moved to row 1 when Enter comes. The second prompt then lands on index 3 instead of its
    // usual 2, and the third on 5 instead of 4.
    ASSERT_TRUE(tmux.wait_for_row(3, trimmed(kFirstScreenPrompts[1])));
    answer(tmux, "short");
    ASSERT_TRUE(tmux.wait_for_row(5, trimmed(kFirstScreenPrompts[2])));
    const auto s = tmux.snapshot();
    EXPECT_EQ(s->row_text(0), kFirstScreenPrompts[0] + long_answer);
    EXPECT_EQ(s->row_text(1), "");
    EXPECT_EQ(s->row_text(2), "");
    EXPECT_EQ(s->row_text(3), kFirstScreenPrompts[1] + "short");
    EXPECT_EQ(tmux.cursor_row(), 5);
    EXPECT_EQ(tmux.cursor_column(), 45);
}

TEST(DialoguesInTmux, AddConferenceScreenThenTheMenu) {
    TmuxSession tmux(program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "2");
    // These prompts are 36 columns wide, not 45, and stand on consecutive rows with no blank row
    // between them. The question mark is at index 34 and the echo starts at index 36.
    const std::vector<std::string> prompts = {
        "Enter your conference number      ? ", "Enter your hub's conference number? ",
        "Allow pvt. messages  Y/N          ? ", "Tag letter                        ? ",
        "Next message number               ? "};
    const std::vector<std::string> answers = {"1", "12", "N", "A", "1"};
    ASSERT_TRUE(tmux.wait_for_row(0, trimmed(prompts[0])));
    EXPECT_EQ(tmux.cursor_column(), 36);  // the echo from column 37
    for (int k = 0; k < 4; ++k)
        answer(tmux, answers[k]);
    ASSERT_TRUE(tmux.wait_for_row(4, trimmed(prompts[4])));
    {
        const auto s = tmux.snapshot();
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s->row_text(k), prompts[k] + answers[k]);
            EXPECT_EQ(foreground(*s, 1, k + 1), kWhite);
            EXPECT_EQ(background(*s, 1, k + 1), kBlack);
            EXPECT_EQ(s->cell(34, k).glyph, U'?');
        }
        EXPECT_EQ(foreground(*s, 37, 1), kLightRed);  // the echo on the cells cleared in light red
        for (int row = 5; row < 25; ++row)
            EXPECT_EQ(s->row_text(row), "");
    }
    answer(tmux, answers[4]);
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    EXPECT_EQ(foreground(*tmux.snapshot(), 1, 20), kWhite);  // cleared white on the same background
    EXPECT_EQ(background(*tmux.snapshot(), 17, 8), kBlack);
    answer(tmux, "3");
    EXPECT_EQ(tmux.exit_status(), 0);
    // Compares the whole file, not a part of it: there was no KOVA.CFG before, so the block is all
    // it may hold, including the empty line it starts with.
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
              "\r\nCONF      = 1\r\n  HUBNUM  = 12\r\n  PRIVATE = N\r\n  TAG     = A\r\n  NEXTMSG "
              "= 1\r\n");
}

TEST(DialoguesInTmux, AFailureShowsOnTheMenuUntilTheNextChoice) {
    // A directory named KOVA.CFG makes opening it for writing fail with "Is a directory", and does
    // so for root as well, which a file without write permission would not.
    TmuxSession tmux("mkdir KOVA.CFG && " + program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    const std::string message = "Cannot write KOVA.CFG: Is a directory";
    const std::string said_below = "zuzidez: cannot write KOVA.CFG: Is a directory";
    answer(tmux, "1");
    ASSERT_TRUE(tmux.wait_for_row(21, message));
    EXPECT_EQ(foreground(*tmux.snapshot(), 1, 22), kLightRed);
    EXPECT_TRUE(menu_shown(*tmux.snapshot()));
    // The menu is already on the screen, so waiting for it alone would succeed at once; the wait
    // also needs row 21 to be empty. This step matters for the next one too: with the old message
    // still up, the wait after choice 2 would pass without a second failure.
    answer(tmux, "4");
    ASSERT_TRUE(tmux.wait_for(
        [](const VtermScreen& s) { return menu_shown(s) && s.row_text(21).empty(); }));
    answer(tmux, "2");
    ASSERT_TRUE(tmux.wait_for_row(21, message));
    answer(tmux, "3");
    // Leaving by choice 3 still reports 1, because writes failed earlier in the run. The two
    // failed choices give two lines below the farewell; the wait above the snapshot is for the
    // lower one, on row 2.
    EXPECT_EQ(tmux.exit_status(), 1);
    // The farewell screen would hide them: each is said again below, once the terminal is
    // left.
    ASSERT_TRUE(tmux.wait_for_row(2, said_below));
    const auto s = tmux.snapshot();
    EXPECT_EQ(s->row_text(0), "Returning To Your Environment");
    EXPECT_EQ(s->row_text(1), said_below);
}

// Matches a complete row, not part of one, so looking for "after" is not satisfied by a longer
// line containing that word. Pass the text without trailing blanks.
bool shows_row(const VtermScreen& s, const std::string& text) {
    for (int row = 0; row < 25; ++row) {
        if (s.row_text(row) == text) return true;
    }
    return false;
}

// A key goes through the terminal, a signal goes straight to the program's process, and a killed
// pane takes the terminal itself away. The test's switch turns each into the matching action.
enum class Ending { key, signal, pane_killed };

// Every way a dialogue can end early, at its first, a middle and its last question:
// KOVA.CFG is the same file with the same bytes, KOVA.BAK is untouched, nothing of the
// program's own is left, the terminal is left in its own colours, and a line says what
// became of the file.
TEST(DialoguesInTmux, EveryEndingInsideADialogueLeavesKOVACFGAsItWas) {
    const std::string conference_prompts[] = {
        "Enter your conference number      ?", "Enter your hub's conference number?",
        "Allow pvt. messages  Y/N          ?", "Tag letter                        ?",
        "Next message number               ?"};
    // The answer counts place the ending at a chosen question. A new file asks 23 questions, 11 on
    // the first screen and 12 tags, so 11 answers lead to the first tag and 22 to the last one.
    const struct {
        const char* choice;
        const char* name;
        int answered;  // before the question the dialogue ends at
        std::string prompt;
    } places[] = {
        {"1", "new-file", 0, trimmed(kFirstScreenPrompts[0])},
        {"1", "new-file", 11, trimmed(tag_prompt(0))},
        {"1", "new-file", 22, trimmed(tag_prompt(11))},
        {"2", "add-conference", 0, conference_prompts[0]},
        {"2", "add-conference", 2, conference_prompts[2]},
        {"2", "add-conference", 4, conference_prompts[4]},
    };
    // Only the member that belongs to `how` is used: `key` for a key, `signal` for a signal. A
    // status of 128 plus the signal number is the shell's convention, so Ctrl-C gives 130 and
    // SIGTERM 143. The killed pane's status is a filler that is not compared.
    const struct {
        const char* name;
        Ending how;
        const char* key;
        int signal;
        int exit_status;
    } endings[] = {
        {"Ctrl-C", Ending::key, "C-c", 0, 128 + SIGINT},
        {"Ctrl-\\", Ending::key, "'C-\\'", 0, 128 + SIGQUIT},  // quoted for tmux's shell
        {"Ctrl-D, the end of input", Ending::key, "C-d", 0, 1},
        {"SIGTERM", Ending::signal, nullptr, SIGTERM, 128 + SIGTERM},
        {"SIGHUP", Ending::signal, nullptr, SIGHUP, 128 + SIGHUP},
        {"the pane killed", Ending::pane_killed, nullptr, 0, 0},
    };
    for (const auto& place : places) {
        // Each of the 36 pairs gets its own session. In its shell command, `ulimit -c 0` keeps
        // SIGQUIT from leaving a core file, which would spoil the file comparison. The trap runs a
        // command instead of ignoring the signals, because ignored signals would stay ignored in
        // the program. The status is saved in `s` before `echo` replaces it, then handed on by
        // `(exit $s)`.
        for (const auto& ending : endings) {
            SCOPED_TRACE(std::string("choice ") + place.choice + " after " +
                         std::to_string(place.answered) + " answers, " + ending.name);
            // Ctrl-C and Ctrl-\\ go to the whole foreground group: the shell stays.
            TmuxSession tmux(
                "ulimit -c 0; trap true INT QUIT; printf 'KEPT\\r\\n' > KOVA.CFG && printf "
                "'OLDER\\r\\n' > KOVA.BAK && " +
                    program() + "; s=$?; echo after; (exit $s)",
                terminal_environment());
            ASSERT_TRUE(tmux.wait_for(menu_shown));
            const Files before = files_in(tmux.directory());
            // The inode is recorded along with the contents. A file deleted and written again with
            // the same bytes would pass the comparison of contents but normally have another
            // inode.
            struct stat old {};
            ASSERT_EQ(stat((tmux.directory() + "/KOVA.CFG").c_str(), &old), 0);
            answer(tmux, place.choice);
            for (int k = 0; k < place.answered; ++k)
                answer(tmux, "answer " + std::to_string(k));
            // The answers were only typed ahead, so this wait makes sure that the program has
            // reached the intended question before it is ended there.
            ASSERT_TRUE(
                tmux.wait_for([&](const VtermScreen& s) { return shows_row(s, place.prompt); }));
            // Read while the program is still running, since the killed-pane branch goes on asking
            // about this process after its terminal is gone.
            const int pid = tmux.program_pid();
            switch (ending.how) {
                case Ending::key:
                    tmux.key(ending.key);
                    break;
                case Ending::signal:
                    ASSERT_EQ(kill(pid, ending.signal), 0);
                    break;
                case Ending::pane_killed:
                    tmux.hang_up();
                    break;
            }
            const std::string said = std::string("zuzidez: the ") + place.name +
                                     " dialogue did not finish; KOVA.CFG is as it was";
            if (ending.how == Ending::pane_killed) {
                // Signal 0 delivers nothing and only tests whether the process exists. The loop
                // allows up to 1000 checks 10 ms apart, about 10 seconds, and the check after it
                // decides the result.
                for (int tries = 0; tries < 1000 && kill(pid, 0) == 0; ++tries)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                EXPECT_NE(kill(pid, 0), 0) << "the program outlived its terminal";
            } else {
                ASSERT_EQ(tmux.exit_status(), ending.exit_status);
                ASSERT_TRUE(
                    tmux.wait_for([](const VtermScreen& s) { return shows_row(s, "after"); }));
                const auto shown = tmux.snapshot();
                EXPECT_TRUE(shows_row(*shown, said)) << tmux.screen_text();
                for (int row = 0; row < 25; ++row) {
                    // The shell prints "after" once the program has ended, so its first cell shows
                    // which colours the terminal was left in. A colour not reset would show here
                    // as something other than the default kind.
                    if (shown->row_text(row) != "after") continue;
                    EXPECT_EQ(shown->cell(0, row).foreground.kind,
                              ShownColour::Kind::default_colour);
                    EXPECT_EQ(shown->cell(0, row).background.kind,
                              ShownColour::Kind::default_colour);
                }
            }
            EXPECT_EQ(files_in(tmux.directory()), before);
            struct stat now {};
            ASSERT_EQ(stat((tmux.directory() + "/KOVA.CFG").c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, old.st_ino);
        }
    }
}

// The first screen of the new-file dialogue as it stands at question `asked` (from 0),
// with the answers typed so far.
void expect_first_screen(const VtermScreen& s, const std::vector<std::string>& answers) {
    std::vector<std::string> expected(25);
    // Covers the answered prompts and the one now open, hence <=; the limit of 11 stops it at the
    // screen's last prompt. With two answers, rows 0 and 2 hold prompt and answer, row 4 a bare
    // prompt, and the rest must be blank. Answers must be short enough not to run on to another
    // row.
    for (std::size_t k = 0; k <= answers.size() && k < 11; ++k) {
        expected[kFirstScreenRows[k] - 1] =
            trimmed(kFirstScreenPrompts[k] + (k < answers.size() ? answers[k] : ""));
    }
    // Each line of text appears together with the question below it: the first with the sixth
    // question, after five answers, the second with the seventh, after six.
    if (answers.size() >= 5) expected[10] = "What is the packer name and commands, the";
    if (answers.size() >= 6) expected[13] = "Do you want to append to the .REP each time";
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(s.row_text(row), expected[row]) << "row " << row + 1;
    EXPECT_EQ(background(s, 1, 1), kBlue);
}

TEST(DialoguesInTmux, StopAndContinueInsideADialogueRepaintsIt) {
    // Ctrl-Z and fg need a shell with job control, so the program is started from an interactive
    // one here instead of being the session's own command.
    const auto shell = interactive_shell();
    ASSERT_TRUE(shell);
    TmuxSession& tmux = *shell;
    answer(tmux, "clear; " + program());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "1");
    const std::vector<std::string> answers = {"one", "two"};
    for (const auto& a : answers)
        answer(tmux, a);
    ASSERT_TRUE(tmux.wait_for_row(4, trimmed(kFirstScreenPrompts[2])));
    tmux.key("C-z");
    ASSERT_TRUE(tmux.wait_for_text("Stopped"));
    answer(tmux, "fg");
    // At the third question the dialogue leaves these two rows blank, so they tell a repainted
    // screen from one still showing the shell's lines. All 25 rows are compared right after.
    ASSERT_TRUE(tmux.wait_for(
        [](const VtermScreen& s) { return s.row_text(6).empty() && s.row_text(7).empty(); }));
    expect_first_screen(*tmux.snapshot(), answers);
    EXPECT_EQ(tmux.cursor_row(), 4);
    EXPECT_EQ(tmux.cursor_column(), 45);
    // Two of the 23 questions were answered before the stop, which leaves 21. One fewer would
    // leave the dialogue open and the wait for the menu would fail.
    for (int k = 0; k < 21; ++k)
        answer(tmux, "more");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "3");
    ASSERT_TRUE(back_at_the_shell(tmux));
    answer(tmux, "echo status $?");  // the shell dropped the rest of the stopped job's line
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) { return shows_row(s, "status 0"); }));
    const std::string file = read_bytes(tmux.directory() + "/KOVA.CFG");
    EXPECT_NE(file.find("\r\nSYSTEM   = one\r\nWORK     = two\r\nQWKDIR   = more\r\n"),
              std::string::npos);
    // One byte less than for "tag11" in the first test: "more" has four letters, so the ending is
    // 19 bytes long.
    EXPECT_EQ(file.substr(file.size() - 19), "\r\nEXPORTTAG= more\r\n");
}

TEST(DialoguesInTmux, ResizingInsideADialogueLosesNothing) {
    TmuxSession tmux(program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "1");
    std::vector<std::string> answers = {"one", "two", "three", "four"};
    for (const auto& a : answers)
        answer(tmux, a);
    ASSERT_TRUE(tmux.wait_for_row(8, trimmed(kFirstScreenPrompts[4])));
    // The size is given as columns, then rows. The open prompt is on index 8 and 44 columns wide,
    // so it still fits at 60 by 20.
    tmux.resize(60, 20);
    // The cursor's row stays in sight: the prompt, cut at the terminal's width.
    ASSERT_TRUE(tmux.wait_for(
        [](const VtermScreen& s) { return s.row_text(8) == trimmed(kFirstScreenPrompts[4]); }));
    answer(tmux, "five");
    answers.push_back("five");
    ASSERT_TRUE(tmux.wait_for_row(11, trimmed(kFirstScreenPrompts[5])));
    tmux.resize(120, 40);
    ASSERT_TRUE(tmux.wait_for_row(10, "What is the packer name and commands, the"));
    answer(tmux, "six");
    answers.push_back("six");
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for_row(14, trimmed(kFirstScreenPrompts[6])));
    // Painted again whole once the size is back.
    ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& s) {
        return s.row_text(0) == trimmed(kFirstScreenPrompts[0] + "one");
    }));
    expect_first_screen(*tmux.snapshot(), answers);
    // Six answers were given at three different sizes, and 17 more complete the 23. The file check
    // below then shows that "five" and "six" were stored under their own settings, with "rest"
    // following from the seventh on.
    for (int k = 0; k < 17; ++k)
        answer(tmux, "rest");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "3");
    EXPECT_EQ(tmux.exit_status(), 0);
    const std::string file = read_bytes(tmux.directory() + "/KOVA.CFG");
    EXPECT_NE(file.find("LOGFILE  = five\r\nPACKER   = six\r\nAPPEND   = rest\r\n"),
              std::string::npos);
}

// At a terminal a full disk shows before the first question of a new file: nothing is
// asked. A conference block is written whole once its last answer is in.
TEST(DialoguesInTmux, AFullDiskShowsBeforeTheFileChanges) {
    const struct {
        const char* choice;
        std::vector<std::string> answers;
    } dialogues[] = {{"1", {}}, {"2", {"1", "12", "N", "A", "1"}}};
    for (const auto& d : dialogues) {
        SCOPED_TRACE(std::string("choice ") + d.choice);
        // Linux's /dev/full can be opened for writing, but each write to it fails with "No space
        // left on device". The link lets the program meet a full disk without filling one.
        TmuxSession tmux("ln -s /dev/full KOVA.CFG && " + program(), terminal_environment());
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        answer(tmux, d.choice);
        for (const std::string& a : d.answers)
            answer(tmux, a);
        ASSERT_TRUE(tmux.wait_for_row(
            21, "Writing KOVA.CFG failed: No space left on device; KOVA.CFG is as it was"));
        EXPECT_TRUE(menu_shown(*tmux.snapshot()));
        answer(tmux, "3");
        EXPECT_EQ(tmux.exit_status(), 1);
    }
}

// Up and Down call back, at each question, the answers given to it earlier in the run,
// then what KOVA.CFG held for it when the dialogue began (here a file put there while
// the menu showed); the menu calls back menu choices. Each is offered once.
TEST(DialoguesInTmux, UpCallsBackTheEarlierAnswersToTheSameQuestion) {
    const std::string conference_prompt = "Enter your conference number      ? ";
    const std::string hub_prompt = "Enter your hub's conference number? ";
    const std::vector<std::string> old_answers = numbered("old ", kNewFileAnswerCount);
    // The blocks' order in the file matters: the later one, conference 2, must be offered before
    // conference 1.
    const std::string old_file = new_file(old_answers) +
                                 conference_block({"1", "12", "N", "A", "1"}) +
                                 conference_block({"2", "20", "Y", "B", "200"});
    TmuxSession tmux(program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    write_bytes(tmux.directory() + "/KOVA.CFG", old_file);
    answer(tmux, "2");
    ASSERT_TRUE(tmux.wait_for_row(0, trimmed(conference_prompt)));
    tmux.key("Up");
    ASSERT_TRUE(tmux.wait_for_row(0, conference_prompt + "2")) << tmux.screen_text();
    EXPECT_EQ(tmux.cursor_column(), 37);
    tmux.key("Up");
    ASSERT_TRUE(tmux.wait_for_row(0, conference_prompt + "1")) << tmux.screen_text();
    tmux.key("Down");
    ASSERT_TRUE(tmux.wait_for_row(0, conference_prompt + "2")) << tmux.screen_text();
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(1, trimmed(hub_prompt)));
    // Ctrl-P works like Up here: the first brings 20, the second 12. Left puts the cursor between
    // the 1 and the 2, so typing 5 gives 152, a recalled answer edited before it is stored.
    tmux.key("C-p");
    tmux.key("C-p");
    tmux.key("Left");
    tmux.type("5");
    ASSERT_TRUE(tmux.wait_for_row(1, hub_prompt + "152")) << tmux.screen_text();
    tmux.key("Enter");
    // One string can carry several key names. For the tag, the first Up gives B, the second A, and
    // the third finds nothing older and stays on A.
    for (const char* keys : {"Up", "Up Up Up"}) {  // Y; past the oldest tag, A
        tmux.key(keys);
        tmux.key("Enter");
    }
    tmux.key("Up");  // 200, then Enter stores it
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.key("Up");
    ASSERT_TRUE(tmux.wait_for_row(19, kPrompt + "2")) << tmux.screen_text();
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(0, trimmed(conference_prompt)));
    // This run's 2, then the blocks' 2 (the one just written, then the old one) once,
    // then 1.
    tmux.key("Up Up");
    ASSERT_TRUE(tmux.wait_for_row(0, conference_prompt + "1")) << tmux.screen_text();
    tmux.key("Enter");
    tmux.key("Up");
    ASSERT_TRUE(tmux.wait_for_row(1, hub_prompt + "152")) << tmux.screen_text();
    // The hub number is already recalled, so the first round only presses Enter. The other three
    // recall this run's Y, A and 200, which come before the older values in the file.
    for (int k = 0; k < 4; ++k) {
        if (k > 0) tmux.key("Up");
        tmux.key("Enter");
    }
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "1");
    ASSERT_TRUE(tmux.wait_for_row(0, trimmed(kFirstScreenPrompts[0])));
    // These questions have not been answered in this run, so one Up brings what the file held for
    // each. Storing them all unchanged must rebuild the same settings.
    for (std::size_t k = 0; k < old_answers.size(); ++k) {
        tmux.key("Up");
        tmux.key("Enter");
    }
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "3");
    EXPECT_EQ(tmux.exit_status(), 0);
    const std::string blocks = conference_block({"2", "152", "Y", "A", "200"}) +
                               conference_block({"1", "152", "Y", "A", "200"});
    // The backup is KOVA.CFG as it stood just before choice 1: the old file with both added blocks
    // after it. The new KOVA.CFG holds only the settings, without a conference block.
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.BAK"), old_file + blocks);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"), new_file(old_answers));
}

}  // namespace
