// What a dialogue wrote, as the operator reads it at a real terminal (tmux at 80x25): on
// the menu's message row (row 22) in the menu's own colours, gone once the next choice is
// made; and where no KOVA.CFG was there, what Ctrl-C inside a dialogue leaves.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tmux_session.hpp"

namespace {

using Answers = std::vector<std::string>;

const std::string kFirstPrompt = "What Is The System For KOVA <e.g. WILDCAT3>?";
const std::string kTagPrompt = "Import tag 1 < TAG LETTER, TAGLINE >       ?";
const std::string kConferencePrompt = "Enter your conference number      ?";
constexpr int kMessageRow = 22;  // counted from 1, as the screen's texts count

// A file as a board that has run for a while has it: its entries, then `count` blocks.
std::string file_with_conferences(const std::string& prefix, int count) {
    std::string file = new_file(new_file_answers(prefix));
    for (int n = 1; n <= count; ++n) {
        file += conference_block({std::to_string(n), std::to_string(100 + n), n % 2 ? "Y" : "N",
                                  std::string(1, static_cast<char>('A' + n % 26)),
                                  std::to_string(10 * n)});
    }
    return file;
}

const std::string kForty = file_with_conferences("old ", 40);
const std::string kOne = file_with_conferences("old ", 1);
const std::string kNoConferences = file_with_conferences("old ", 0);
const Answers kFirst = new_file_answers("first ");
const Answers kSecond = new_file_answers("second ");
const Answers kThird = new_file_answers("third ");
const Answers kConference41 = {"41", "141", "N", "B", "410"};
const Answers kConference1 = {"1", "12", "N", "A", "1"};
const Answers kUnnumbered = {"", "12", "Y", "C", "7"};

void answer(TmuxSession& tmux, const std::string& text) {
    tmux.type(text);
    tmux.key("Enter");
}

bool shows_row(const VtermScreen& s, const std::string& text) {
    for (int row = 0; row < 25; ++row) {
        if (s.row_text(row) == text) return true;
    }
    return false;
}

bool shows_text(const VtermScreen& s, const std::string& text) {
    for (int row = 0; row < 25; ++row) {
        if (s.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
}

// The message row's text in the colours the menu leaves current when it writes there:
// light red, the last menu line's, on the black the dialogue left; the prompt's row and
// the menu lines as ever.
void expect_message_row(const VtermScreen& s, const std::string& message) {
    EXPECT_EQ(s.row_text(kMessageRow - 1), message);
    std::vector<int> other_colours;  // the columns of the message that are not
    for (int column = 1; column <= static_cast<int>(message.size()); ++column) {
        if (foreground(s, column, kMessageRow) != kLightRed ||
            background(s, column, kMessageRow) != kBlack)
            other_colours.push_back(column);
    }
    EXPECT_EQ(other_colours, std::vector<int>{}) << "columns not light red on black";
    EXPECT_EQ(s.row_text(7), "                1. Create Actual KOVA.CFG File");
    EXPECT_EQ(s.row_text(9), "                3. Exit To Your Environment");
    for (int row = 11; row <= 25; ++row) {
        if (row != 20 && row != kMessageRow) {
            EXPECT_EQ(s.row_text(row - 1), "") << "row " << row;
        }
    }
}

struct Dialogue {
    const char* choice;
    Answers answers;
    std::string message;  // on the menu after it
    Files files;          // the directory then
};

struct MessageCase {
    const char* name;
    Files before;
    std::vector<Dialogue> dialogues;
    const char* chooses_nothing;  // typed at the last menu: it only draws the menu again
};

void run_message_case(const MessageCase& c) {
    SCOPED_TRACE(c.name);
    // The program starts once the files are there, so its first look sees them.
    TmuxSession tmux(
        "while [ ! -e .go ]; do sleep 0.05; done; " + program() + "; s=$?; echo after; (exit $s)",
        terminal_environment());
    make_files(tmux.directory(), c.before);
    write_bytes(tmux.directory() + "/.go", "");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    EXPECT_EQ(tmux.snapshot()->row_text(kMessageRow - 1), "");  // nothing written yet
    std::string shown;
    for (const Dialogue& d : c.dialogues) {
        SCOPED_TRACE(std::string("choice ") + d.choice + " after \"" + shown + "\"");
        answer(tmux, d.choice);
        const std::string& prompt = std::string(d.choice) == "1" ? kFirstPrompt : kConferencePrompt;
        ASSERT_TRUE(tmux.wait_for_row(0, prompt)) << tmux.screen_text();
        {
            // The dialogue's screen holds its questions alone.
            const auto s = tmux.snapshot();
            EXPECT_EQ(s->row_text(kMessageRow - 1), "");
            if (!shown.empty()) {
                EXPECT_FALSE(shows_text(*s, shown)) << tmux.screen_text();
            }
        }
        for (const std::string& a : d.answers)
            answer(tmux, a);
        ASSERT_TRUE(tmux.wait_for(menu_shown)) << tmux.screen_text();
        // The message is written before the prompt: the menu that shows holds it.
        expect_message_row(*tmux.snapshot(), d.message);
        EXPECT_EQ(files_in(tmux.directory()), d.files);
        shown = d.message;
    }
    answer(tmux, c.chooses_nothing);
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) {
        return menu_shown(s) && s.row_text(kMessageRow - 1).empty();
    })) << "the message outlived the next choice:\n"
        << tmux.screen_text();
    answer(tmux, "3");
    EXPECT_EQ(tmux.exit_status(), 0);
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) { return shows_row(s, "after"); }));
    // No failure: nothing to say again once the terminal is left.
    EXPECT_EQ(rows_below_farewell(*tmux.snapshot()), std::vector<std::string>{"after"});
    EXPECT_EQ(files_in(tmux.directory()), c.dialogues.back().files);
}

TEST(MessageRowInTmux, WhatADialogueWroteShowsOnTheMenuUntilTheNextChoice) {
    const MessageCase cases[] = {
        {"entry 1 over a file with 40 conferences",
         {{"KOVA.CFG", kForty}},
         {{"1",
           kFirst,
           "KOVA.CFG written: a new file; the old one, with its 40 conferences, is KOVA.BAK",
           {{"KOVA.CFG", new_file(kFirst)}, {"KOVA.BAK", kForty}}}},
         ""},
        {"entry 1 over a file with one conference, an older KOVA.BAK replaced",
         {{"KOVA.CFG", kOne}, {"KOVA.BAK", "OLDER\r\n"}},
         {{"1",
           kFirst,
           "KOVA.CFG written: a new file; the old one, with its 1 conference, is KOVA.BAK",
           {{"KOVA.CFG", new_file(kFirst)}, {"KOVA.BAK", kOne}}}},
         "4"},
        {"entry 1 over no file",
         {},
         {{"1", kFirst, "KOVA.CFG written: a new file", {{"KOVA.CFG", new_file(kFirst)}}}},
         "0"},
        {"entry 1 over a file without conferences",
         {{"KOVA.CFG", kNoConferences}},
         {{"1",
           kFirst,
           "KOVA.CFG written: a new file; the old one is KOVA.BAK",
           {{"KOVA.CFG", new_file(kFirst)}, {"KOVA.BAK", kNoConferences}}}},
         ""},
        {"entry 1 twice over a file with 40 conferences: KOVA.BAK keeps the one found",
         {{"KOVA.CFG", kForty}},
         {{"1",
           kFirst,
           "KOVA.CFG written: a new file; the old one, with its 40 conferences, is KOVA.BAK",
           {{"KOVA.CFG", new_file(kFirst)}, {"KOVA.BAK", kForty}}},
          {"1",
           kSecond,
           "KOVA.CFG written: a new file; KOVA.BAK is as it was",
           {{"KOVA.CFG", new_file(kSecond)}, {"KOVA.BAK", kForty}}}},
         "x"},
        {"entry 1 three times over no file: the second keeps the first as KOVA.BAK",
         {},
         {{"1", kFirst, "KOVA.CFG written: a new file", {{"KOVA.CFG", new_file(kFirst)}}},
          {"1",
           kSecond,
           "KOVA.CFG written: a new file; the old one is KOVA.BAK",
           {{"KOVA.CFG", new_file(kSecond)}, {"KOVA.BAK", new_file(kFirst)}}},
          {"1",
           kThird,
           "KOVA.CFG written: a new file; KOVA.BAK is as it was",
           {{"KOVA.CFG", new_file(kThird)}, {"KOVA.BAK", new_file(kFirst)}}}},
         ""},
        {"entry 2 over a file with 40 conferences",
         {{"KOVA.CFG", kForty}},
         {{"2",
           kConference41,
           "Conference 41 added to KOVA.CFG: 41 conferences",
           {{"KOVA.CFG", kForty + conference_block(kConference41)}}}},
         ""},
        {"entry 2 over no file",
         {},
         {{"2",
           kConference1,
           "Conference 1 added to KOVA.CFG: 1 conference",
           {{"KOVA.CFG", conference_block(kConference1)}}}},
         "4"},
        {"entry 2 without a conference number",
         {{"KOVA.CFG", kOne}},
         {{"2",
           kUnnumbered,
           "A conference without a number added to KOVA.CFG: 2 conferences",
           {{"KOVA.CFG", kOne + conference_block(kUnnumbered)}}}},
         ""},
        {"entry 1 then entry 2 over no file: each screen without the last message",
         {},
         {{"1", kFirst, "KOVA.CFG written: a new file", {{"KOVA.CFG", new_file(kFirst)}}},
          {"2",
           kConference1,
           "Conference 1 added to KOVA.CFG: 1 conference",
           {{"KOVA.CFG", new_file(kFirst) + conference_block(kConference1)}}},
          {"2",
           kConference41,
           "Conference 41 added to KOVA.CFG: 2 conferences",
           {{"KOVA.CFG",
             new_file(kFirst) + conference_block(kConference1) + conference_block(kConference41)}}},
          {"1",
           kSecond,
           "KOVA.CFG written: a new file; the old one, with its 2 conferences, is KOVA.BAK",
           {{"KOVA.CFG", new_file(kSecond)},
            {"KOVA.BAK", new_file(kFirst) + conference_block(kConference1) +
                             conference_block(kConference41)}}}},
         ""},
    };
    for (const MessageCase& c : cases)
        run_message_case(c);
}

// Ctrl-C inside a dialogue where there was no KOVA.CFG: the program ends of it, no file
// of any name is left, and what it leaves on the terminal says none was written.
TEST(MessageRowInTmux, CtrlCInsideADialogueOverNoFileWritesNoKOVACFG) {
    const struct {
        const char* choice;
        const char* dialogue;
        Answers answered;    // before Ctrl-C
        std::string prompt;  // the question then asked
        int row;             // its row, from 0
    } places[] = {
        {"1", "new-file", {}, kFirstPrompt, 0},
        {"1", "new-file", Answers(kFirst.begin(), kFirst.begin() + 11), kTagPrompt, 1},
        {"2", "add-conference", {}, kConferencePrompt, 0},
        {"2", "add-conference", {"1", "12", "N", "A"}, "Next message number               ?", 4},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(std::string("choice ") + place.choice + " after " +
                     std::to_string(place.answered.size()) + " answers");
        // Ctrl-C goes to the whole foreground group: the shell stays to tell the status.
        TmuxSession tmux("trap true INT; " + program() + "; s=$?; echo after; (exit $s)",
                         terminal_environment());
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        answer(tmux, place.choice);
        for (const std::string& a : place.answered)
            answer(tmux, a);
        ASSERT_TRUE(tmux.wait_for_row(place.row, place.prompt)) << tmux.screen_text();
        tmux.key("C-c");
        EXPECT_EQ(tmux.exit_status(), 128 + SIGINT);
        ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) { return shows_row(s, "after"); }));
        const std::string said = std::string("zuzidez: the ") + place.dialogue +
                                 " dialogue did not finish; no KOVA.CFG was written";
        EXPECT_TRUE(shows_row(*tmux.snapshot(), said)) << tmux.screen_text();
        EXPECT_EQ(files_in(tmux.directory()), Files{});
    }
}

}  // namespace
