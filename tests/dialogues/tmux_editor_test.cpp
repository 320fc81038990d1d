// The answer line in a real terminal (tmux at 80x25), typed as an operator types it:
// editing keys edit, nothing of a key's sequence reaches KOVA.CFG, and the terminal's
// modes come back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/test_support.hpp"
#include "tests/support/tmux_session.hpp"

namespace {

const std::string kFirstConferencePrompt = "Enter your conference number      ?";
// The add dialogue's prompts after the first, as its screen shows them.
const std::vector<std::string> kConferenceQuestionsAfter = {
    "Enter your hub's conference number?", "Allow pvt. messages  Y/N          ?",
    "Tag letter                        ?", "Next message number               ?"};

// Starts the add dialogue and waits for its first question.
void start_adding(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("2");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt));
}

void finish(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("3");
    tmux.key("Enter");
    EXPECT_EQ(tmux.exit_status(), 0);
}

struct Step {
    std::string text;               // typed literally first
    std::vector<std::string> keys;  // then these tmux key names
    // An Escape is told from the start of a sequence by the time until the next key:
    // the step waits until the answer shows this, so the next key comes later.
    std::optional<std::string> shown = std::nullopt;
};

TEST(EditorInTmux, EditingKeysEditAndNeverReachTheFile) {
    const struct {
        std::vector<Step> steps;
        std::string answer;
    } questions[] = {
        {{{"12", {"Left", "Left"}}, {"3", {}}}, "312"},
        {{{"bc", {"Home"}},
          {"a", {"End"}},
          {"d", {"F1", "F5", "F12", "PPage", "NPage", "Tab", "M-x", "Up", "Down", "C-@"}}},
         "abcd"},
        {{{"xyz", {"Left", "Left", "DC", "IC"}}, {"Q", {"IC", "C-a"}}, {">", {"C-e"}}}, ">xQ"},
        {{{"ab", {"C-h"}}, {"c", {"BSpace"}}, {"d", {"Escape"}, ""}, {"N", {}}}, "N"},
        {{{"one two", {"C-Left"}}, {"X", {"C-w"}}}, "one two"},
    };
    TmuxSession tmux(program(), terminal_environment());
    start_adding(tmux);
    std::vector<std::string> answers;
    for (const auto& q : questions) {
        const int row = static_cast<int>(answers.size());
        auto shows = [&](const std::string& answer) {
            return tmux.wait_for([&](const VtermScreen& s) {
                const std::string text = s.row_text(row);
                return text.size() >= 35 &&
                       text.substr(std::min<std::size_t>(36, text.size())) == answer;
            });
        };
        for (const Step& step : q.steps) {
            tmux.type(step.text);
            for (const std::string& key : step.keys)
                tmux.key(key);
            if (step.shown) {
                ASSERT_TRUE(shows(*step.shown)) << tmux.snapshot()->row_text(row);
            }
        }
        ASSERT_TRUE(shows(q.answer)) << "row " << row + 1 << ": " << tmux.snapshot()->row_text(row);
        tmux.key("Enter");
        answers.push_back(q.answer);
    }
    finish(tmux);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"), conference_block(answers));
}

// Keys as other terminals send them, written to the pane as raw bytes: each answer is
// "abc def", the key's pieces (a pause between them, as a slow connection cuts them,
// for which ESCDELAY lengthens the wait), then "X" and Enter.
TEST(EditorInTmux, KeysOfOtherTerminalsAndKeysCutByTheLine) {
    const struct {
        const char* name;
        std::vector<std::string> before;  // tmux key names, pressed first
        std::vector<std::string> pieces;  // hex bytes, a pause after each but the last
        std::string answer;
    } cases[] = {
        {"Meta-Left, Esc+ style", {}, {"1b 1b 5b 44"}, "abc Xdef"},
        {"Left, its Esc apart", {}, {"1b", "5b 44"}, "abc deXf"},
        {"Meta-Left, cut twice", {}, {"1b", "1b 5b", "44"}, "abc Xdef"},
        {"Alt and a letter not ASCII", {}, {"1b c3 a9"}, "abc defX"},
        {"rxvt-unicode's Ctrl-Left", {}, {"1b 4f 64"}, "abc Xdef"},
        {"Ctrl-Left of older xterm setups", {}, {"1b 5b 35 44"}, "abc Xdef"},
        {"st's Delete", {"Home"}, {"1b 5b 50"}, "Xbc def"},
        {"st's Insert", {"Home"}, {"1b 5b 34 68"}, "Xbc def"},
        {"Alt-Left as xterm sends it", {}, {"1b 5b 31 3b 33 44"}, "abc Xdef"},
        {"Ctrl-_ after Ctrl-W", {"C-w"}, {"1f"}, "abc defX"},
        {"Ctrl-X Ctrl-U after Ctrl-U, its halves apart", {"C-u"}, {"18", "15"}, "abc defX"},
        {"Ctrl-X and Left, ignored whole", {}, {"18 1b 5b 44"}, "abc defX"},
    };
    constexpr std::size_t kQuestions = 5;
    std::map<std::string, std::string> slow_link = terminal_environment();
    slow_link["ESCDELAY"] = "2000";
    for (std::size_t first = 0; first < std::size(cases); first += kQuestions) {
        TmuxSession tmux(program(), slow_link);
        start_adding(tmux);
        std::vector<std::string> answers;
        for (std::size_t k = first; k < std::min(first + kQuestions, std::size(cases)); ++k) {
            const auto& c = cases[k];
            tmux.type("abc def");
            for (const std::string& key : c.before)
                tmux.key(key);
            for (std::size_t piece = 0; piece < c.pieces.size(); ++piece) {
                if (piece > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                tmux.key("-H " + c.pieces[piece]);
            }
            tmux.type("X");
            tmux.key("Enter");
            answers.push_back(c.answer);
        }
        while (answers.size() < kQuestions) {
            tmux.key("Enter");
            answers.emplace_back();
        }
        finish(tmux);
        EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"), conference_block(answers))
            << "cases " << cases[first].name << " and on";
    }
}

// A lone Esc is the Escape key at once; Esc and a key that make no key together are Esc,
// then that key, however quickly they come. Each answer is "abc", then the bytes, then
// whatever is typed after them.
TEST(EditorInTmux, EscAtOnceAndEscBeforeAKey) {
    const struct {
        const char* name;
        std::string bytes;  // hex, in one write
        std::string after;  // typed once the line shows what the bytes did
        std::string answer;
    } cases[] = {
        {"Esc and Enter in one write: an empty answer", "1b 0d", "", ""},
        {"Esc alone, then a letter once the line is cleared", "1b", "x", "x"},
        {"Esc and Ctrl-A in one write, then a letter", "1b 01", "X", "X"},
    };
    TmuxSession tmux(program(), terminal_environment());
    start_adding(tmux);
    std::vector<std::string> answers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = static_cast<int>(answers.size());
        tmux.type("abc");
        ASSERT_TRUE(
            tmux.wait_for([&](const VtermScreen& s) { return s.row_text(row).ends_with("abc"); }));
        tmux.key("-H " + c.bytes);
        if (!c.after.empty()) {
            // Cleared without another key: the Esc was taken by itself.
            ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& s) {
                return s.row_text(row).ends_with("?");
            })) << tmux.snapshot()->row_text(row);
            tmux.type(c.after);
            tmux.key("Enter");
        }
        answers.push_back(c.answer);
        ASSERT_TRUE(tmux.wait_for_row(row + 1, kConferenceQuestionsAfter[answers.size() - 1]))
            << tmux.screen_text();
    }
    while (answers.size() < 5) {
        tmux.key("Enter");
        answers.emplace_back();
    }
    finish(tmux);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"), conference_block(answers));
}

TEST(EditorInTmux, APasteFillsTheQuestionsOnePerLine) {
    for (const std::string line_end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(line_end == "\n" ? "LF" : line_end == "\r" ? "CR" : "CR LF");
        TmuxSession tmux(program(), terminal_environment());
        start_adding(tmux);
        const std::vector<std::string> answers = {"1", "12", "N", "A", "100"};
        std::string pasted;
        for (const std::string& a : answers)
            pasted += a + line_end;
        tmux.paste(pasted);
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        finish(tmux);
        EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"), conference_block(answers));
    }
}

// The Linux console marks no paste, so its line ends are told from Enter by their bytes
// alone: a CR LF is one line end though the CR ends one read and the LF begins the next,
// as a terminal's input queue of 4,095 bytes cuts this paste.
TEST(EditorInTmux, AnUnmarkedPasteCutBetweenTwoReadsKeepsItsLines) {
    TmuxSession tmux(program(), terminal_environment());
    start_adding(tmux);
    const std::vector<std::string> answers = {std::string(4094, 'a'), "12", "N", "A", "1"};
    std::string typed;
    for (const std::string& answer : answers)
        typed += answer + "\r\n";
    tmux.type(typed);
    finish(tmux);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"), conference_block(answers));
}

// A paste answers its dialogue's questions; the lines left of it then are dropped, the
// menu stays on the screen and the typed choice is taken.
TEST(EditorInTmux, APastePastTheLastQuestionChoosesNothingFromTheMenu) {
    TmuxSession tmux(program(), terminal_environment());
    start_adding(tmux);
    tmux.paste("1\n12\nN\nA\n100\n1\nWILDCAT3\n");
    finish(tmux);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
              conference_block({"1", "12", "N", "A", "100"}));
}

// 3,000 bytes scroll the answer's start off the top; Ctrl-U empties it, so the screen
// shows again as it was before it, the question on the top row, and Enter asks the next
// question below it.
TEST(EditorInTmux, AnAnswerLongerThanTheScreenEmptiedByCtrlU) {
    TmuxSession tmux(program(), terminal_environment());
    start_adding(tmux);
    tmux.type(std::string(3000, 'x'));
    // From column 37, 13 rows scroll: the answer ends on the bottom row at column 76.
    ASSERT_TRUE(tmux.wait_for_row(24, std::string(76, 'x'))) << tmux.screen_text();
    tmux.key("C-u");
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) {
        if (s.row_text(0) != kFirstConferencePrompt) return false;
        for (int row = 1; row < 25; ++row) {
            if (!s.row_text(row).empty()) return false;
        }
        return true;
    })) << tmux.screen_text();
    EXPECT_EQ(tmux.cursor_row(), 0);
    EXPECT_EQ(tmux.cursor_column(), 36);
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(1, "Enter your hub's conference number?")) << tmux.screen_text();
    EXPECT_EQ(tmux.cursor_row(), 1);
    EXPECT_EQ(tmux.cursor_column(), 36);
    tmux.type("12\rN\rA\r1\r");
    finish(tmux);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
              conference_block({"", "12", "N", "A", "1"}));
}

// Home on an answer of 3,000 bytes brings its start back on the screen with its question;
// what is typed there shows where it goes, and so does the cursor as it moves on.
TEST(EditorInTmux, ALongAnswerEditedAtItsStart) {
    TmuxSession tmux(program(), terminal_environment());
    start_adding(tmux);
    tmux.type(std::string(3000, 'x'));
    ASSERT_TRUE(tmux.wait_for_row(24, std::string(76, 'x'))) << tmux.screen_text();
    tmux.key("Home");
    ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt + " " + std::string(44, 'x')))
        << tmux.screen_text();
    EXPECT_EQ(tmux.cursor_row(), 0);
    EXPECT_EQ(tmux.cursor_column(), 36);
    tmux.type("AB");
    tmux.key("Right");
    tmux.key("Right");
    tmux.type("-");
    ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt + " ABxx-" + std::string(39, 'x')))
        << tmux.screen_text();
    EXPECT_EQ(tmux.cursor_column(), 41);
    EXPECT_TRUE(tmux.wait_for_row(24, std::string(80, 'x'))) << tmux.screen_text();
    // Enter shows the answer's end, 3,003 bytes from column 37, and asks below it.
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(24, "Enter your hub's conference number?")) << tmux.screen_text();
    EXPECT_EQ(tmux.snapshot()->row_text(23), std::string(79, 'x'));
    tmux.type("12\rN\rA\r1\r");
    finish(tmux);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
              conference_block({"ABxx-" + std::string(2998, 'x'), "12", "N", "A", "1"}));
}

struct Place {
    int column;
    int row;
};

// Where the pane does not show the model's rows `model` (from the top, blank below the
// last given) as cut at the row and column its cursor gives: described, or empty. The
// cursor is to be on `cursor`, kept a margin from a side the screen goes on past.
std::string viewport_mismatch(TmuxSession& tmux, const std::vector<std::string>& model,
                              Place cursor, int columns, int rows) {
    const int shown = std::min(columns, 80);
    const int shown_rows = std::min(rows, 25);
    const int terminal_column = tmux.cursor_column();
    const int left = cursor.column - terminal_column;
    const int top = cursor.row - tmux.cursor_row();
    if (top < 0 || top > 25 - shown_rows) return "the rows shown from " + std::to_string(top);
    if (left < 0 || left > 80 - shown) return "the columns shown from " + std::to_string(left);
    const int margin = std::min(8, columns / 4);
    if ((left > 0 && terminal_column < margin) ||
        (left < 80 - shown && terminal_column >= shown - margin))
        return "the cursor on column " + std::to_string(terminal_column) + " of the terminal";
    const auto s = tmux.snapshot();
    for (int row = 0; row < rows; ++row) {
        const auto at = static_cast<std::size_t>(top + row);
        std::string want;
        if (row < shown_rows && at < model.size())
            want = (model[at] + std::string(80, ' '))
                       .substr(static_cast<std::size_t>(left), static_cast<std::size_t>(shown));
        while (!want.empty() && want.back() == ' ')
            want.pop_back();
        const std::string got = s->row_text(row);
        if (got != want) return "row " + std::to_string(row + 1) + ": \"" + got + "\"";
    }
    return "";
}

// Polls until the pane shows the model's rows as viewport_mismatch has it.
::testing::AssertionResult shows_model(TmuxSession& tmux, const std::vector<std::string>& model,
                                       Place cursor, int columns, int rows) {
    std::string last;
    if (tmux.wait_for([&](const VtermScreen&) {
            last = viewport_mismatch(tmux, model, cursor, columns, rows);
            return last.empty();
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << last << "\n" << tmux.screen_text();
}

// At every size the terminal shows what is typed where it goes: narrower than the screen
// the columns around the cursor, wider the screen's 80 columns alone.
TEST(EditorInTmux, AnAnswerAtEveryTerminalSize) {
    const std::string digits = "0123456789";
    std::string answer;
    for (int k = 0; k < 7; ++k)
        answer += digits;
    const std::string question = kFirstConferencePrompt + " ";  // 36 columns
    // The model's two rows once `typed` is the answer.
    auto rows_with = [&question](const std::string& typed) {
        const std::string whole = question + typed;
        return std::vector<std::string>{whole.substr(0, 80),
                                        whole.size() > 80 ? whole.substr(80) : ""};
    };
    auto place_of = [](std::size_t offset) {
        const int cell = 36 + static_cast<int>(offset);
        return Place{cell % 80, cell / 80};
    };
    for (const auto& size :
         {std::pair{80, 25}, std::pair{60, 25}, std::pair{40, 10}, std::pair{200, 60}}) {
        const int columns = size.first;
        const int rows = size.second;
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        TmuxSession tmux(program(), terminal_environment(), columns, rows);
        ASSERT_TRUE(tmux.wait_for_text(kPrompt)) << tmux.screen_text();
        tmux.type("2");
        tmux.key("Enter");
        auto shows = [&](const std::string& typed, std::size_t at) {
            return shows_model(tmux, rows_with(typed), place_of(at), columns, rows);
        };
        ASSERT_TRUE(shows("", 0));
        for (std::size_t typed = 10; typed <= answer.size(); typed += 10) {
            tmux.type(digits);
            ASSERT_TRUE(shows(answer.substr(0, typed), typed));
        }
        tmux.key("Home");
        ASSERT_TRUE(shows(answer, 0));
        tmux.type("X");
        ASSERT_TRUE(shows("X" + answer, 1));
        for (int k = 0; k < 30; ++k)
            tmux.key("Right");
        ASSERT_TRUE(shows("X" + answer, 31));
        tmux.key("End");
        ASSERT_TRUE(shows("X" + answer, answer.size() + 1));
        tmux.type("\r12\rN\rA\r1\r");
        ASSERT_TRUE(tmux.wait_for_text(kPrompt)) << tmux.screen_text();
        if (columns > 80) {
            const auto s = tmux.snapshot();
            for (int row = 0; row < rows; ++row) {
                for (int column = 80; column < columns; ++column)
                    EXPECT_EQ(s->cell(column, row).chars[0], 0u) << column + 1 << ", " << row + 1;
            }
        }
        tmux.type("3\r");
        EXPECT_EQ(tmux.exit_status(), 0);
        EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
                  conference_block({"X" + answer, "12", "N", "A", "1"}));
    }
}

// On a small terminal too the cursor stays in sight over a long answer: the model's rows
// around it, and the columns.
TEST(EditorInTmux, ALongAnswerOnASmallTerminal) {
    const int columns = 40;
    const int rows = 10;
    TmuxSession tmux(program(), terminal_environment(), columns, rows);
    ASSERT_TRUE(tmux.wait_for_text(kPrompt)) << tmux.screen_text();
    tmux.type("2");
    tmux.key("Enter");
    // The model's rows while an answer of `typed` has scrolled off the top by `scrolled`.
    auto model = [](const std::string& typed, int scrolled) {
        const std::string whole = kFirstConferencePrompt + " " + typed;
        std::vector<std::string> out;
        for (std::size_t at = static_cast<std::size_t>(scrolled) * 80; at < whole.size(); at += 80)
            out.push_back(whole.substr(at, 80));
        return out;
    };
    const std::string x(3000, 'x');
    tmux.type(x);
    // From column 37 the answer ends on row 38 at column 76: 13 rows scrolled.
    ASSERT_TRUE(shows_model(tmux, model(x, 13), {76, 24}, columns, rows));
    tmux.key("Home");
    ASSERT_TRUE(shows_model(tmux, model(x, 0), {36, 0}, columns, rows));
    tmux.type("AB");
    ASSERT_TRUE(shows_model(tmux, model("AB" + x, 0), {38, 0}, columns, rows));
    for (int k = 0; k < 50; ++k)
        tmux.key("Right");
    ASSERT_TRUE(shows_model(tmux, model("AB" + x, 0), {8, 1}, columns, rows));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_text("conference number?")) << tmux.screen_text();
    tmux.type("12\rN\rA\r1\r");
    ASSERT_TRUE(tmux.wait_for_text(kPrompt)) << tmux.screen_text();
    tmux.type("3\r");
    EXPECT_EQ(tmux.exit_status(), 0);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
              conference_block({"AB" + x, "12", "N", "A", "1"}));
}

// Answers typed ahead or pasted in one go show after their own prompts, as if they had
// been typed one by one.
TEST(EditorInTmux, AnswersTypedAheadShowAfterTheirOwnPrompts) {
    for (const bool bracketed : {false, true}) {
        SCOPED_TRACE(bracketed ? "a bracketed paste" : "typed ahead");
        TmuxSession tmux(program(), terminal_environment());
        start_adding(tmux);
        if (bracketed) {
            tmux.paste("1\n12\nN\nA\n");
        } else {
            tmux.type("1\n12\nN\nA\n");
        }
        const std::vector<std::string> expected = {
            "Enter your conference number      ? 1", "Enter your hub's conference number? 12",
            "Allow pvt. messages  Y/N          ? N", "Tag letter                        ? A",
            "Next message number               ?"};
        ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& s) {
            for (std::size_t row = 0; row < expected.size(); ++row) {
                if (s.row_text(static_cast<int>(row)) != expected[row]) return false;
            }
            for (int row = 5; row < 25; ++row) {
                if (!s.row_text(row).empty()) return false;
            }
            return true;
        })) << tmux.screen_text();
        EXPECT_EQ(tmux.cursor_row(), 4);
        EXPECT_EQ(tmux.cursor_column(), 36);
        tmux.type("1");
        tmux.key("Enter");
        finish(tmux);
    }
}

TEST(EditorInTmux, WideCharactersAndMarksAreEditedWhole) {
    TmuxSession tmux(program(), terminal_environment());
    start_adding(tmux);
    tmux.type("x東Z");
    tmux.key("Left");
    tmux.key("BSpace");
    ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt + " xZ"));
    EXPECT_EQ(tmux.cursor_column(), 37);
    tmux.key("Enter");
    tmux.type("東京e\u0301");
    ASSERT_TRUE(tmux.wait_for_row(1, "Enter your hub's conference number? 東京e\u0301"));
    EXPECT_EQ(tmux.cursor_column(), 41);  // two columns a wide character
    tmux.key("BSpace");
    tmux.key("Enter");
    // Every mark on its letter, in one cell.
    tmux.type("a\u0301\u0323");
    ASSERT_TRUE(tmux.wait_for_row(2, "Allow pvt. messages  Y/N          ? a\u0301\u0323"));
    EXPECT_EQ(tmux.cursor_column(), 37);
    tmux.key("Enter");
    for (int k = 0; k < 2; ++k)
        tmux.key("Enter");
    finish(tmux);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
              conference_block({"xZ", "東京", "a\u0301\u0323", "", ""}));
}

TEST(EditorInTmux, AResizeOrAStopInsideAnAnswerKeepsIt) {
    const auto shell = interactive_shell();
    ASSERT_TRUE(shell);
    TmuxSession& tmux = *shell;
    tmux.type("clear; " + program());
    tmux.key("Enter");
    start_adding(tmux);
    tmux.type("resi");
    ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt + " resi"));
    tmux.resize(60, 20);
    ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt + " resi"));
    tmux.resize(80, 25);
    tmux.type("zed");
    ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt + " resized"));
    tmux.key("Enter");
    tmux.type("stop");
    ASSERT_TRUE(tmux.wait_for_row(1, "Enter your hub's conference number? stop"));
    tmux.key("C-z");
    ASSERT_TRUE(tmux.wait_for_text("Stopped"));
    tmux.type("fg");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(1, "Enter your hub's conference number? stop"));
    tmux.type("ped");
    ASSERT_TRUE(tmux.wait_for_row(1, "Enter your hub's conference number? stopped"));
    tmux.key("Enter");
    for (int k = 0; k < 3; ++k)
        tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("3");
    tmux.key("Enter");
    ASSERT_TRUE(back_at_the_shell(tmux)) << tmux.screen_text();
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
              conference_block({"resized", "stopped", "", "", ""}));
}

// The cursor's shape after the bytes the program wrote, as libvterm takes them: a
// "blinking block", its own, until the program sets another.
std::string cursor_shape_after(const std::string& bytes) {
    VtermScreen vt(80, 25);
    vt.feed(bytes);
    return vt.cursor_shape();
}

// Polls the program's bytes recorded at `path` until the cursor's shape they leave is
// `shape`.
bool wait_for_shape(const std::string& path, const std::string& shape) {
    for (int tries = 0; tries < 250; ++tries) {
        if (cursor_shape_after(read_bytes(path)) == shape) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

const std::string kOverwritingShape = "steady underline";
const std::string kOwnShape = "blinking block";

// `stty -g` before and after the program: every mode comes back, however it ends. The
// cursor, shaped for overwriting (Insert) just before the end, comes back in the
// terminal's own shape too.
TEST(EditorInTmux, TheTerminalsModesComeBackOnEveryWayOut) {
    const struct {
        const char* name;
        std::vector<std::string> keys;  // typed at the menu, then
        int signal;                     // sent, unless 0
        int status;
    } cases[] = {
        {"choice 3", {"3", "Enter"}, 0, 0},
        {"Ctrl-D", {"C-d"}, 0, 0},
        {"Ctrl-C inside a dialogue", {"2", "Enter", "C-c"}, 0, 128 + SIGINT},
        {"Ctrl-\\", {"\x1c"}, 0, 128 + SIGQUIT},
        {"terminate", {}, SIGTERM, 128 + SIGTERM},
        {"hang-up", {}, SIGHUP, 128 + SIGHUP},
        {"a crash", {}, SIGSEGV, kSanitized ? 1 : 128 + SIGSEGV},
        {"an abort", {}, SIGABRT, 128 + SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The shell lives on after the keys that end the program: it traps them. It
        // starts the program once the pane's output is recorded.
        TmuxSession tmux(
            "trap : INT QUIT; ulimit -c 0; until [ -e .go ]; do sleep 0.02; done; "
            "stty -g > .before; " +
                program() + "; s=$?; stty -g > .after; (exit $s)",
            terminal_environment());
        const std::string output = tmux.directory() + "/.output";
        tmux.record_output(output);
        write_bytes(tmux.directory() + "/.go", "");
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        auto press = [&tmux](const std::string& key) {
            if (key.size() == 1) {
                tmux.type(key);
            } else {
                tmux.key(key);
            }
        };
        for (std::size_t k = 0; k + 1 < c.keys.size(); ++k)
            press(c.keys[k]);
        tmux.key("IC");
        ASSERT_TRUE(wait_for_shape(output, kOverwritingShape));
        if (!c.keys.empty()) press(c.keys.back());
        if (c.signal != 0) {
            ASSERT_EQ(kill(tmux.program_pid(), c.signal), 0);
        }
        ASSERT_EQ(tmux.exit_status(), c.status);
        const std::string before = read_bytes(tmux.directory() + "/.before");
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(read_bytes(tmux.directory() + "/.after"), before);
        EXPECT_TRUE(wait_for_shape(output, kOwnShape)) << cursor_shape_after(read_bytes(output));
    }
}

// Stopped (Ctrl-Z) while overwriting, the shell gets the terminal's own cursor; after fg
// the answer goes on overwriting, and shows it again.
TEST(EditorInTmux, AStopGivesTheCursorItsOwnShapeAndFgSetsItAgain) {
    const auto shell = interactive_shell();
    ASSERT_TRUE(shell);
    TmuxSession& tmux = *shell;
    const std::string output = tmux.directory() + "/.output";
    tmux.record_output(output);
    tmux.type("clear; " + program());
    tmux.key("Enter");
    start_adding(tmux);
    tmux.type("abc");
    tmux.key("Home");
    tmux.key("IC");
    ASSERT_TRUE(wait_for_shape(output, kOverwritingShape));
    tmux.key("C-z");
    ASSERT_TRUE(tmux.wait_for_text("Stopped"));
    EXPECT_TRUE(wait_for_shape(output, kOwnShape));
    tmux.type("fg");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt + " abc"));
    EXPECT_TRUE(wait_for_shape(output, kOverwritingShape));
    tmux.type("X");
    tmux.key("Enter");
    ASSERT_TRUE(wait_for_shape(output, kOwnShape));
    for (const char* answer : {"12", "N", "A", "1"}) {
        tmux.type(answer);
        tmux.key("Enter");
    }
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("3");
    tmux.key("Enter");
    ASSERT_TRUE(back_at_the_shell(tmux)) << tmux.screen_text();
    EXPECT_EQ(cursor_shape_after(read_bytes(output)), kOwnShape);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"),
              conference_block({"Xbc", "12", "N", "A", "1"}));
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// xterm itself is asked to send Esc before an Alt key (its metaSendsEscape, its own
// setting saved first), and given its setting back at a stop and at the end, and asked
// again after fg. A terminal that only calls itself xterm, tmux, GNU screen and the
// Linux console get none of it.
TEST(EditorInTmux, XtermItselfSendsEscForAltAndGetsItsOwnSettingBack) {
    const std::string on = "\x1b[?1036s\x1b[?1036h";
    const std::string restored = "\x1b[?1036r";
    const struct {
        const char* name;
        std::string environment;  // before the program, in the pane's shell
        bool asked;
    } cases[] = {
        {"xterm itself", "env -u TMUX XTERM_VERSION='XTerm(379)' TERM=xterm-256color ", true},
        {"TERM=xterm-256color alone", "env -u TMUX -u XTERM_VERSION TERM=xterm-256color ", false},
        // The pane's tmux is the test's own, which names no TMUX: it is set as tmux sets
        // it for a pane of a session started in xterm.
        {"inside tmux inside xterm",
         "env TMUX=/tmp/tmux-0/default,1,0 XTERM_VERSION='XTerm(379)' TERM=xterm-256color ", false},
        {"inside GNU screen inside xterm",
         "env -u TMUX STY=1234.pts-0.host XTERM_VERSION='XTerm(379)' TERM=xterm-256color ", false},
        {"TERM=linux", "env -u TMUX XTERM_VERSION='XTerm(379)' TERM=linux ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shell = interactive_shell();
        ASSERT_TRUE(shell);
        TmuxSession& tmux = *shell;
        const std::string output = tmux.directory() + "/.output";
        tmux.record_output(output);
        tmux.type("clear; " + c.environment + program());
        tmux.key("Enter");
        start_adding(tmux);
        const auto asked_then_given_back = [&](std::size_t asked, std::size_t given_back) {
            return eventually([&] {
                const std::string bytes = read_bytes(output);
                return occurrences(bytes, on) == asked &&
                       occurrences(bytes, restored) == given_back;
            });
        };
        const std::size_t one = c.asked ? 1 : 0;
        EXPECT_TRUE(asked_then_given_back(one, 0));
        tmux.key("C-z");
        ASSERT_TRUE(tmux.wait_for_text("Stopped"));
        EXPECT_TRUE(asked_then_given_back(one, one));
        tmux.type("fg");
        tmux.key("Enter");
        ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt));
        tmux.type("abc");
        ASSERT_TRUE(tmux.wait_for_row(0, kFirstConferencePrompt + " abc"));
        EXPECT_TRUE(asked_then_given_back(2 * one, one));
        for (int k = 0; k < 5; ++k)
            tmux.key("Enter");
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        tmux.type("3");
        tmux.key("Enter");
        ASSERT_TRUE(back_at_the_shell(tmux)) << tmux.screen_text();
        EXPECT_TRUE(asked_then_given_back(2 * one, 2 * one));
        const std::string bytes = read_bytes(output);
        if (c.asked) {
            EXPECT_LT(bytes.rfind(on), bytes.rfind(restored));
        } else {
            EXPECT_EQ(bytes.find("1036"), std::string::npos);
        }
    }
}

// A terminal that goes away ends the program as its hang-up signal would, even where
// that signal is ignored: the dialogue did not finish, and the KOVA.CFG it made for its
// block is gone again.
TEST(EditorInTmux, AHangUpEndsTheProgramAndLeavesTheFileAsItWas) {
    // The shell outlives the terminal too; it ends once it has the status.
    TmuxSession tmux("trap '' HUP; " + program() + "; echo $? > .status; exit",
                     terminal_environment());
    start_adding(tmux);
    tmux.type("7");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(1, "Enter your hub's conference number?"));
    tmux.type("half");
    ASSERT_TRUE(tmux.wait_for_row(1, "Enter your hub's conference number? half"));
    tmux.hang_up();
    EXPECT_EQ(tmux.exit_status(), 128 + SIGHUP);
    EXPECT_FALSE(std::filesystem::exists(tmux.directory() + "/KOVA.CFG"));
}

// Started in the background, then brought to the foreground at an interactive shell:
// the modes the shell's line editor had set are not taken for the user's.
TEST(EditorInTmux, StartedInTheBackgroundItWorksAfterFg) {
    const auto shell = interactive_shell();
    ASSERT_TRUE(shell);
    TmuxSession& tmux = *shell;
    tmux.type("stty -g > .before; clear; " + program() + " &");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("fg");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) { return menu_shown(s); }));
    start_adding(tmux);
    tmux.type("5");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(1, "Enter your hub's conference number?"));
    for (int k = 0; k < 4; ++k)
        tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("3");
    tmux.key("Enter");
    ASSERT_TRUE(back_at_the_shell(tmux));
    tmux.type("stty -g > .after");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "$"));
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"), conference_block({"5", "", "", "", ""}));
    EXPECT_EQ(read_bytes(tmux.directory() + "/.after"), read_bytes(tmux.directory() + "/.before"));
}

// Output stopped with Ctrl-S: a signal still ends the program at once.
TEST(EditorInTmux, ASignalEndsTheProgramWhileOutputIsStopped) {
    // The shell's own word of the signal would wait for the terminal too.
    TmuxSession tmux("exec 2>.shell-errors; " + program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.key("C-s");
    tmux.type("1");
    tmux.key("Enter");  // a whole new screen to draw, held up by the stop
    ASSERT_EQ(kill(tmux.program_pid(), SIGTERM), 0);
    EXPECT_EQ(tmux.exit_status(std::chrono::seconds(5)), 128 + SIGTERM);
    tmux.key("C-q");
}

}  // namespace
