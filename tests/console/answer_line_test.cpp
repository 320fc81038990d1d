// The answer line's text without a screen: keys as the session hands them over give the
// text and the cursor in it, byte for byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console/input/answer_line.hpp"
#include "console/input/line_reader.hpp"

using console::AnswerLine;
using console::Key;
using Effect = AnswerLine::Effect;

namespace {

// A key as the session hands it over; `text` holds the bytes of a Key::text.
struct Press {
    Key key;
    // The default empty text lets a case write a key without bytes as {Key::left}, and it is this
    // empty string that press_all passes on with such a key.
    std::string text = {};
};

// The whole string goes in as one press, however many characters it holds, so typed("abc") is one
// call of press while typed("a"), typed("b"), typed("c") are three. The undo and bound cases use
// both forms on purpose.
Press typed(std::string text) {
    return {Key::text, std::move(text)};
}

// The keys pressed on a fresh line; the effect of the last.
Effect press_all(AnswerLine& line, const std::vector<Press>& presses) {
    // This start value is what comes back for an empty list of presses; otherwise the first press
    // overwrites it.
    Effect last = Effect::untouched;
    for (const Press& p : presses)
        last = line.press(p.key, p.text);
    // Effects of the earlier presses are dropped, so a case that needs one of them checked has to
    // end its list at that key.
    return last;
}

// One row of a table: the presses go to a new line in order, and text and cursor are what must
// stand there after the last one.
struct TextCase {
    const char* name;
    std::vector<Press> presses;
    std::string text;
    // Bytes and characters differ outside ASCII: after stepping right over a lone U+0301 the
    // expected cursor is 2, not 1.
    std::size_t cursor;  // a byte offset
};

// The defaults are a UTF-8 line with nothing to recall, which most tables use. The arguments are
// positional, so a table that passes recall has to spell out both flags before it.
void expect_cases(const std::vector<TextCase>& cases, bool utf8 = true, bool cp437 = false,
                  const std::vector<std::string>& recall = {}) {
    for (const TextCase& c : cases) {
        // The checks below are shared by the whole table, so a failure message would not tell
        // which row failed without the name in the trace.
        SCOPED_TRACE(c.name);
        // A new object for each row keeps the last kill, the undo steps and overwrite mode of one
        // row out of the next; the kill in particular outlives an answer, as
        // AKillIsKeptForTheNextAnswer shows.
        AnswerLine line(utf8, cp437);
        // The line is begun before the first key, and this is where the answers that Up and Down
        // walk are handed in.
        line.begin(recall);
        // The returned effect is ignored here; WhatAKeyTellsTheEditor has its own table for it.
        press_all(line, c.presses);
        // EXPECT rather than ASSERT lets the cursor check and the remaining rows still run when
        // the text is wrong.
        EXPECT_EQ(line.text(), c.text);
        EXPECT_EQ(line.cursor(), c.cursor);
    }
}

// Most rows move the cursor off the end first, so that an operation working on the wrong side of
// it would show. In the overwrite row X and Y replace a and b, giving "XYc" with the cursor at 2;
// with the mode off again Z goes in before c, giving "XYZc" and 3.
TEST(AnswerLine, EachKeysOperationOnTheText) {
    // Two notions of a word are kept apart here: kill_word_back stops only at a blank, so "ab
    // cd-ef" becomes "ab ", while kill_word_left also stops at punctuation, so "abc-def" becomes
    // "abc-". Key::prefix claims the one key after it: kill_to_start then undoes instead of
    // killing, and from a text press just the first character is lost, so é goes and "xy" stays.
    expect_cases({
        {"text", {typed("abc")}, "abc", 3},
        {"Left, Left, text", {typed("abc"), {Key::left}, {Key::left}, typed("X")}, "aXbc", 2},
        {"Left at the start stays", {typed("a"), {Key::left}, {Key::left}}, "a", 0},
        {"Right at the end stays", {typed("ab"), {Key::left}, {Key::right}, {Key::right}}, "ab", 2},
        {"Home, text, End, text",
         {typed("bc"), {Key::home}, typed("a"), {Key::end}, typed("d")},
         "abcd",
         4},
        {"Backspace", {typed("abc"), {Key::backspace}}, "ab", 2},
        {"Backspace at the start deletes nothing",
         {typed("ab"), {Key::home}, {Key::backspace}},
         "ab",
         0},
        {"Delete", {typed("abc"), {Key::home}, {Key::delete_forward}}, "bc", 0},
        {"Delete at the end deletes nothing", {typed("ab"), {Key::delete_forward}}, "ab", 2},
        {"Ctrl-D on a line with text deletes",
         {typed("abc"), {Key::left}, {Key::delete_or_end}},
         "ab",
         2},
        {"Insert toggles overwrite",
         {typed("abc"),
          {Key::home},
          {Key::toggle_overwrite},
          typed("XY"),
          {Key::toggle_overwrite},
          typed("Z")},
         "XYZc",
         3},
        {"overwrite past the end appends",
         {typed("a"), {Key::toggle_overwrite}, typed("bc")},
         "abc",
         3},
        {"Ctrl-U kills to the start", {typed("abc"), {Key::left}, {Key::kill_to_start}}, "c", 0},
        {"Ctrl-K kills to the end",
         {typed("abc"), {Key::home}, {Key::right}, {Key::kill_to_end}},
         "a",
         1},
        {"Ctrl-W back over blanks, then to a blank",
         {typed("one two  "), {Key::kill_word_back}},
         "one ",
         4},
        {"Ctrl-W takes punctuation with the word",
         {typed("ab cd-ef"), {Key::kill_word_back}},
         "ab ",
         3},
        {"Alt-Backspace stops at punctuation",
         {typed("abc-def"), {Key::kill_word_left}},
         "abc-",
         4},
        {"Alt-D to the end of the word",
         {typed("abc def"), {Key::home}, {Key::kill_word_right}},
         " def",
         0},
        {"Alt-D over blanks first",
         {typed("ab  cd x"), {Key::home}, {Key::right}, {Key::right}, {Key::kill_word_right}},
         "ab x",
         2},
        {"Alt-B to the start of the word", {typed("one two"), {Key::word_left}}, "one two", 4},
        {"Alt-B over blanks first", {typed("one two  "), {Key::word_left}}, "one two  ", 4},
        {"Alt-B twice", {typed("one two"), {Key::word_left}, {Key::word_left}}, "one two", 0},
        {"Alt-B at the start stays", {typed("ab"), {Key::home}, {Key::word_left}}, "ab", 0},
        {"Alt-F to the end of the word",
         {typed("one two"), {Key::home}, {Key::word_right}},
         "one two",
         3},
        {"Alt-F twice",
         {typed("one two"), {Key::home}, {Key::word_right}, {Key::word_right}},
         "one two",
         7},
        {"Alt-F past punctuation",
         {typed("a, b"), {Key::home}, {Key::right}, {Key::word_right}},
         "a, b",
         4},
        {"Esc clears the line", {typed("abc"), {Key::clear_line}}, "", 0},
        {"Ctrl-T inside the line", {typed("abc"), {Key::left}, {Key::transpose}}, "acb", 3},
        {"Ctrl-T at the end swaps the last two", {typed("abc"), {Key::transpose}}, "acb", 3},
        {"Ctrl-T at the start does nothing",
         {typed("abc"), {Key::home}, {Key::transpose}},
         "abc",
         0},
        {"Ctrl-T on one character does nothing", {typed("a"), {Key::transpose}}, "a", 1},
        {"Ctrl-X Ctrl-U undoes",
         {typed("abc"), {Key::kill_to_start}, {Key::prefix}, {Key::kill_to_start}},
         "abc",
         3},
        {"Ctrl-X and Left: Left is ignored", {typed("ab"), {Key::prefix}, {Key::left}}, "ab", 2},
        {"Ctrl-X and text: its first character is ignored",
         {typed("ab"), {Key::prefix}, typed("\xC3\xA9xy")},
         "abxy",
         4},
        {"Ctrl-X and one character: all of it is ignored",
         {typed("ab"), {Key::prefix}, typed("x")},
         "ab",
         2},
        {"Ctrl-X, Ctrl-X, Ctrl-U: the second Ctrl-X is the key ignored",
         {typed("ab"), {Key::prefix}, {Key::prefix}, {Key::kill_to_start}},
         "",
         0},
        {"Ctrl-L, the paste's marks and other keys change nothing",
         {typed("ab"),
          {Key::left},
          {Key::repaint},
          {Key::paste_start},
          {Key::paste_end},
          {Key::ignored}},
         "ab",
         1},
    });
}

// What each key tells the editor: to show the line again, that nothing changed, or that
// the line or the input ended; Enter leaves the cursor at the end.
TEST(AnswerLine, WhatAKeyTellsTheEditor) {
    // This table has its own row type because it checks the effect in place of the text.
    const struct {
        const char* name;
        std::vector<Press> presses;
        // Effect::edited does not promise that the text differs: a move and a Backspace at the
        // start give it too. End of input depends on the text: Ctrl-Z gives last_line when there
        // is some and input_ended when there is none, while Ctrl-D ends the input on an empty line
        // but deletes on one with text.
        Effect effect;  // of the last
        std::size_t cursor;
    } cases[] = {
        {"text", {typed("ab")}, Effect::edited, 2},
        {"a move", {typed("ab"), {Key::left}}, Effect::edited, 1},
        {"Backspace at the start, which changes nothing", {{Key::backspace}}, Effect::edited, 0},
        {"Ctrl-X", {typed("ab"), {Key::prefix}}, Effect::untouched, 2},
        {"Ctrl-L", {typed("ab"), {Key::repaint}}, Effect::untouched, 2},
        {"Ctrl-X and Enter: Enter is ignored",
         {typed("ab"), {Key::prefix}, {Key::enter}},
         Effect::untouched,
         2},
        {"Enter", {typed("ab"), {Key::home}, {Key::enter}}, Effect::line_ended, 2},
        {"Enter on an empty line", {{Key::enter}}, Effect::line_ended, 0},
        {"Ctrl-Z after text",
         {typed("ab"), {Key::home}, {Key::end_of_input}},
         Effect::last_line,
         2},
        {"Ctrl-Z on an empty line", {{Key::end_of_input}}, Effect::input_ended, 0},
        {"Ctrl-D on an empty line", {{Key::delete_or_end}}, Effect::input_ended, 0},
        {"Ctrl-D on a line with text",
         {typed("ab"), {Key::home}, {Key::delete_or_end}},
         Effect::edited,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerLine line(true, false);
        line.begin();
        // The presses happen inside this check, so it has to come before the one on the cursor.
        EXPECT_EQ(press_all(line, c.presses), c.effect);
        EXPECT_EQ(line.cursor(), c.cursor);
    }
}

TEST(AnswerLine, OverwriteIsShownAndEndsWithTheAnswer) {
    AnswerLine line(true, false);
    line.begin();
    EXPECT_FALSE(line.overwriting());
    // The text argument of press can be left out for a key that carries none.
    line.press(Key::toggle_overwrite);
    EXPECT_TRUE(line.overwriting());
    // Typing in overwrite mode on an empty line has nothing to replace, so the three characters
    // are appended.
    line.press(Key::text, "abc");
    line.press(Key::enter);
    // take_line hands out the finished answer and leaves the object ready for the next one, which
    // is why the checks on mode, text and cursor come after it.
    EXPECT_EQ(line.take_line(), "abc");
    // Overwrite mode belongs to one answer: it was switched on by a single toggle and is off here
    // without a second one.
    EXPECT_FALSE(line.overwriting());
    EXPECT_EQ(line.text(), "");
    EXPECT_EQ(line.cursor(), 0u);
}

// Undo goes back change by change to the line as it was offered; a run of keys typed one
// by one is one change, and a move is none.
TEST(AnswerLine, UndoTakesBackChangeByChange) {
    // Undo restores the cursor along with the text. In "ab cd" with the cursor at 3,
    // kill_word_back removes "ab " and puts the cursor at 0; undo brings back the text and 3, not
    // the end. A kill that takes nothing leaves no step behind, so the undo after it removes the
    // typing instead. Characters typed over are one run as well: X and Y over "abc" are both taken
    // back by one undo, to the cursor at 0.
    expect_cases({
        {"a kill, then the typing",
         {typed("abc def"), {Key::kill_word_back}, {Key::undo}},
         "abc def",
         7},
        {"a kill and the typing",
         {typed("abc def"), {Key::kill_word_back}, {Key::undo}, {Key::undo}},
         "",
         0},
        {"keys typed one by one are one change",
         {typed("a"), typed("b"), typed("c"), {Key::undo}},
         "",
         0},
        {"a move parts two runs of typing",
         {typed("ab"), {Key::left}, typed("X"), {Key::undo}},
         "ab",
         1},
        {"typing after a move back to where the run ended is a change of its own",
         {typed("ab"), {Key::left}, {Key::right}, typed("c"), typed("d"), {Key::undo}},
         "ab",
         2},
        {"no further than the empty line",
         {typed("ab"), {Key::undo}, {Key::undo}, {Key::undo}},
         "",
         0},
        {"the cursor goes back where the change found it",
         {typed("ab cd"), {Key::left}, {Key::left}, {Key::kill_word_back}, {Key::undo}},
         "ab cd",
         3},
        {"Ctrl-T", {typed("abc"), {Key::transpose}, {Key::undo}}, "abc", 3},
        {"Ctrl-Y", {typed("abc"), {Key::kill_to_start}, {Key::yank}, {Key::undo}}, "", 0},
        {"Delete", {typed("abc"), {Key::home}, {Key::delete_forward}, {Key::undo}}, "abc", 0},
        {"Backspace", {typed("abc"), {Key::backspace}, {Key::undo}}, "abc", 3},
        {"characters typed over",
         {typed("abc"), {Key::home}, {Key::toggle_overwrite}, typed("X"), typed("Y"), {Key::undo}},
         "abc",
         0},
        {"Esc", {typed("abc"), {Key::clear_line}, {Key::undo}}, "abc", 3},
        {"a kill of nothing is no change", {typed("ab"), {Key::kill_to_end}, {Key::undo}}, "", 0},
    });
}

TEST(AnswerLine, UndoReachesNoEarlierAnswer) {
    AnswerLine line(true, false);
    // begin is called once for both answers; after take_line the keys go straight to the next one.
    line.begin();
    line.press(Key::text, "abc");
    line.press(Key::enter);
    EXPECT_EQ(line.take_line(), "abc");
    // These find nothing to take back, since the steps of "abc" went with its answer.
    line.press(Key::undo);
    line.press(Key::undo);
    // A typed character makes the outcome visible: had undo brought back any of the earlier
    // answer, it would stand beside the X.
    line.press(Key::text, "X");
    EXPECT_EQ(line.text(), "X");
}

// What a kill takes, Ctrl-Y puts back at the cursor, as often as it is pressed.
TEST(AnswerLine, AKillIsPutBackByAYank) {
    // A new kill replaces the stored one and is not joined to it: from "ab cd" two kills take "cd"
    // and then "ab ", and the yank gives "ab " alone. In the first row kill_to_end takes " def"
    // with its blank, X makes "abcX", and the yank at the start gives " defabcX" with the cursor
    // after the four bytes put in.
    expect_cases({
        {"Ctrl-K, then Ctrl-Y elsewhere",
         {typed("abc def"),
          {Key::home},
          {Key::right},
          {Key::right},
          {Key::right},
          {Key::kill_to_end},
          typed("X"),
          {Key::home},
          {Key::yank}},
         " defabcX",
         4},
        {"Ctrl-W, then Ctrl-Y at the start",
         {typed("abc def"), {Key::kill_word_back}, {Key::home}, {Key::yank}},
         "defabc ",
         3},
        {"Ctrl-U, then Ctrl-Y twice",
         {typed("ab"), {Key::kill_to_start}, {Key::yank}, {Key::yank}},
         "abab",
         4},
        {"Esc, then Ctrl-Y", {typed("abc"), {Key::clear_line}, {Key::yank}}, "abc", 3},
        {"the last kill, not the first",
         {typed("ab cd"), {Key::kill_word_back}, {Key::kill_word_back}, {Key::yank}},
         "ab ",
         3},
        {"a kill of nothing keeps the last kill",
         {typed("ab"), {Key::kill_to_start}, {Key::kill_to_end}, {Key::yank}},
         "ab",
         2},
        {"Alt-D, then Ctrl-Y at the end",
         {typed("abc def"), {Key::home}, {Key::kill_word_right}, {Key::end}, {Key::yank}},
         " defabc",
         7},
        {"Alt-Backspace, then Ctrl-Y at the start",
         {typed("abc-def"), {Key::kill_word_left}, {Key::home}, {Key::yank}},
         "defabc-",
         3},
        {"Ctrl-Y with nothing killed", {typed("ab"), {Key::yank}}, "ab", 2},
    });
}

TEST(AnswerLine, AKillIsKeptForTheNextAnswer) {
    AnswerLine line(true, false);
    line.begin();
    line.press(Key::text, "gone");
    // The kill empties the line, so the answer ended by the next Enter is the empty string.
    line.press(Key::kill_to_start);
    line.press(Key::enter);
    EXPECT_EQ(line.take_line(), "");
    // The kill is the state that survives take_line, unlike the undo steps and overwrite mode, and
    // no second begin is needed for it.
    line.press(Key::yank);
    EXPECT_EQ(line.text(), "gone");
}

// Up and Down walk the answers offered, newest first; the line being typed is kept while
// they are walked, and comes back with its own undo.
TEST(AnswerLine, UpAndDownWalkTheAnswersOffered) {
    // The vector is in the order of the walk, so the first Up shows element 0.
    const std::vector<std::string> offered = {"second", "first"};
    // Coming back to the typed line puts the cursor at its end: it was at 2 in "dra" and returns
    // at 3. Down with no walk under way leaves it alone, hence 0 in the "x" row. Each recalled
    // answer has undo steps of its own: after a Backspace in "second" the first undo restores it,
    // and the second does not reach "dra". Edits to it are dropped on leaving, so "secon" is
    // "second" again when the walk returns.
    expect_cases(
        {
            {"Up", {{Key::history_back}}, "second", 6},
            {"Up twice", {{Key::history_back}, {Key::history_back}}, "first", 5},
            {"Up past the oldest stays there",
             {{Key::history_back}, {Key::history_back}, {Key::history_back}},
             "first",
             5},
            {"Up, Up, Down",
             {{Key::history_back}, {Key::history_back}, {Key::history_forward}},
             "second",
             6},
            {"Down past the newest is the line typed",
             {typed("dra"),
              {Key::left},
              {Key::history_back},
              {Key::history_forward},
              {Key::history_forward}},
             "dra",
             3},
            {"Down on the line typed does nothing",
             {typed("x"), {Key::left}, {Key::history_forward}},
             "x",
             0},
            {"a recalled answer is edited as a typed one",
             {{Key::history_back}, {Key::home}, typed("X")},
             "Xsecond",
             1},
            {"a recalled answer is undone back to itself",
             {typed("dra"), {Key::history_back}, {Key::backspace}, {Key::undo}, {Key::undo}},
             "second",
             6},
            {"the line typed gets its undo back",
             {typed("dra"), {Key::history_back}, {Key::history_forward}, {Key::undo}},
             "",
             0},
            {"a change to a recalled answer is not kept for the next walk",
             {{Key::history_back}, {Key::backspace}, {Key::history_back}, {Key::history_forward}},
             "second",
             6},
        },
        true, false, offered);
}

TEST(AnswerLine, TheAnswersOfferedOnceEachAndNoneEmpty) {
    const struct {
        const char* name;
        std::vector<std::string> offered;
        // How often Up is pressed. From "a", "b", "a", "c", "b" the walk is a, b, c: three presses
        // reach "c" and five stay there. If repeats were kept, three would show "a" and five "b".
        int ups;
        std::string text;
    } cases[] = {
        {"a repeat where it stands first", {"a", "b", "a", "c", "b"}, 3, "c"},
        {"a repeat is not walked twice", {"a", "b", "a", "c", "b"}, 5, "c"},
        {"an empty answer is not offered", {"", "x", ""}, 1, "x"},
        {"nothing offered", {}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerLine line(true, false);
        // The raw list goes in, repeats and empty strings included; leaving them out is the work
        // of the line, not of its caller.
        line.begin(c.offered);
        for (int k = 0; k < c.ups; ++k)
            line.press(Key::history_back);
        EXPECT_EQ(line.text(), c.text);
    }
}

TEST(AnswerLine, ALineTypedIsNotOfferedWithTheNext) {
    AnswerLine line(true, false);
    // Nothing is offered, so any text that Up shows later could only come from the line typed in
    // this test.
    line.begin({});
    line.press(Key::text, "typed");
    line.press(Key::enter);
    // The returned text is not needed, but the call is: it closes the first answer so that the
    // next key belongs to a new one.
    line.take_line();
    // The walk covers what begin was given and does not grow by the answers taken, so Up finds
    // nothing here.
    line.press(Key::history_back);
    EXPECT_EQ(line.text(), "");
}

// At the bound of 4095 bytes what fits is taken whole, character by character, and the
// bell rings for what is refused; in overwrite mode a character that does not fit
// deletes nothing.
TEST(AnswerLine, TheBoundOfTheLine) {
    // Three bytes short of the bound, so a character of three bytes just fits after it, and with
    // one more 'a' in front the same character is one byte too long. This length is written out,
    // so it has to follow if kLineBound changes.
    const std::string a4092(4092, 'a');
    const std::string full(console::kLineBound, 'a');
    const struct {
        const char* name;
        std::vector<Press> presses;
        std::string text;
        // True when any part of the presses was refused, even if the rest went in. The yank row
        // shows it: 4 bytes typed leave room for 4091 of the 4092 killed, so one is refused. In
        // overwrite mode the replaced character counts as freed: on a full line a one-byte
        // character gives 4095 - 1 + 1 and fits, one of three bytes would give 4097 and is
        // refused.
        bool bell;
    } cases[] = {
        {"4095 bytes", {typed(a4092 + "aaa")}, a4092 + "aaa", false},
        {"4095 bytes, then a key", {typed(a4092 + "aaa"), typed("b")}, a4092 + "aaa", true},
        {"4096 bytes at once", {typed(a4092 + "aaab")}, a4092 + "aaa", true},
        {"4094 bytes, then two keys",
         {typed(a4092 + "aa"), typed("b"), typed("c")},
         a4092 + "aab",
         true},
        {"a character of three bytes that ends on the bound",
         {typed(a4092 + "\u6771")},
         a4092 + "\u6771",
         false},
        {"a character of three bytes one past the bound",
         {typed(a4092 + "a\u6771")},
         a4092 + "a",
         true},
        {"a character of two bytes one past the bound",
         {typed(a4092 + "aa\u00E9")},
         a4092 + "aa",
         true},
        {"a yank past the bound",
         {typed(a4092), {Key::kill_to_start}, typed("abcd"), {Key::yank}},
         "abcd" + std::string(4091, 'a'),
         true},
        {"overwrite on a full answer, a character that does not fit",
         {typed(full), {Key::home}, {Key::toggle_overwrite}, typed("\xE6\x9D\xB1")},
         full,
         true},
        {"overwrite on a full answer, a character that fits",
         {typed(full), {Key::home}, {Key::toggle_overwrite}, typed("b")},
         "b" + std::string(console::kLineBound - 1, 'a'),
         false},
        {"overwrite on a full answer, the first of the characters fits",
         {typed(full), {Key::home}, {Key::toggle_overwrite}, typed("x\xC3\xA9")},
         "x" + std::string(console::kLineBound - 1, 'a'),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerLine line(true, false);
        line.begin();
        press_all(line, c.presses);
        EXPECT_EQ(line.text(), c.text);
        // take_bell reads the bell and clears it, so the second call must give false even in the
        // rows where it rang.
        EXPECT_EQ(line.take_bell(), c.bell);
        EXPECT_FALSE(line.take_bell()) << "rung once";
    }
}

// In UTF-8 a character is its bytes and the combining marks after it; a byte that starts
// no character is one of its own.
TEST(AnswerLine, CharactersOfUtf8) {
    // A combining mark has no cursor position of its own: Backspace after "xa" with three marks
    // removes 1 + 2 + 2 + 2 bytes at once. Word moves land on byte offsets, so the start of "def"
    // after a three-byte dash is 3 + 3 = 6. Some literals are split, as in "\xFF" "cd", because a
    // hex escape takes in every hex digit that follows it, and c and d are such digits.
    expect_cases({
        {"Backspace over a character of two bytes", {typed("x\xC3\xA9"), {Key::backspace}}, "x", 1},
        {"Backspace over a wide character", {typed("x\xE6\x9D\xB1"), {Key::backspace}}, "x", 1},
        {"Left, then Delete over a wide character",
         {typed("x\xE6\x9D\xB1Z"), {Key::left}, {Key::left}, {Key::delete_forward}},
         "xZ",
         1},
        {"Backspace takes a letter with all its marks",
         {typed("xa\u0301\u0323\u0308"), {Key::backspace}},
         "x",
         1},
        {"Left steps over a letter and its marks",
         {typed("e\u0301x"), {Key::left}, {Key::left}},
         "e\u0301x",
         0},
        {"a mark with nothing before it is a character",
         {typed("\u0301a"), {Key::home}, {Key::right}},
         "\u0301a",
         2},
        {"an invalid byte is a character", {typed("a\xFF\xFE"), {Key::backspace}}, "a\xFF", 2},
        {"a character cut short is bytes of its own",
         {typed("a\xE6\x9D"), {Key::left}},
         "a\xE6\x9D",
         2},
        {"Ctrl-T with a character of two bytes",
         {typed("a\xC3\xA9"), {Key::transpose}},
         "\xC3\xA9"
         "a",
         3},
        {"a character of two bytes typed over one of one",
         {typed("abc"), {Key::home}, {Key::toggle_overwrite}, typed("\u00E9")},
         "\u00E9"
         "bc",
         2},
        {"a character of one byte typed over one of three",
         {typed("\u6771\u6771"), {Key::home}, {Key::toggle_overwrite}, typed("x")},
         "x\u6771",
         1},
        {"a character typed over one with marks",
         {typed("e\u0301f"), {Key::home}, {Key::toggle_overwrite}, typed("g")},
         "gf",
         1},
        // Words are letters and numbers of any script; punctuation and symbols of any
        // script part them, and a mark goes with its letter.
        {"Alt-B stops after a dash not ASCII",
         {typed("abc\u2014def"), {Key::word_left}},
         "abc\u2014def",
         6},
        {"Alt-F stops before a symbol not ASCII",
         {typed("abc\u20ACdef"), {Key::home}, {Key::word_right}},
         "abc\u20ACdef",
         3},
        {"ideographs and their full stop",
         {typed("\u6771\u4EAC\u3002\u65E5\u672C"), {Key::word_left}, {Key::word_left}},
         "\u6771\u4EAC\u3002\u65E5\u672C",
         0},
        {"a mark goes with the letter it is on",
         {typed("ab\u2014cafe\u0301"), {Key::word_left}},
         "ab\u2014cafe\u0301",
         5},
        {"an invalid byte parts words",
         {typed("ab\xFF"
                "cd"),
          {Key::word_left}},
         "ab\xFF"
         "cd",
         3},
        {"Ctrl-W still kills back to a blank",
         {typed("ab cd\u2014ef"), {Key::kill_word_back}},
         "ab ",
         3},
    });
}

// Where every byte is a character: code page 437 says which are letters; of another
// 8-bit set nothing is known, and every byte above ASCII is taken for a letter.
TEST(AnswerLine, CharactersOfAnEightBitSet) {
    // These rows hold for any 8-bit set because they do not depend on which bytes are letters. The
    // bytes are ones that UTF-8 would join: here Left twice in "e\xCC\x81" goes from 3 to 1, and
    // the prefix swallows \xC3 alone and leaves \xA9.
    const std::vector<TextCase> each_byte_a_character = {
        {"Backspace takes one byte of what UTF-8 would take for one character",
         {typed("x\xC3\xA9"), {Key::backspace}},
         "x\xC3",
         2},
        {"a byte of a mark is a character of its own",
         {typed("e\xCC\x81"), {Key::left}, {Key::left}},
         "e\xCC\x81",
         1},
        {"a byte typed over a byte",
         {typed("\xC3\xA9"), {Key::home}, {Key::toggle_overwrite}, typed("x")},
         "x\xA9",
         1},
        {"Ctrl-X and text: one byte is the key", {{Key::prefix}, typed("\xC3\xA9")}, "\xA9", 1},
    };
    for (const bool cp437 : {true, false}) {
        // This trace nests around the one for the row, so a failure names both the character set
        // and the case.
        SCOPED_TRACE(cp437 ? "code page 437" : "another 8-bit set");
        expect_cases(each_byte_a_character, false, cp437);
    }
    // Here the code page decides where a word ends. Byte \xB3 is no letter, so word_left in
    // "abc\xB3def" stops behind it at 4; \x82 is one, so in "ab\x82c d" the first move goes to 5
    // and the second runs through it to 0.
    expect_cases(
        {
            {"a box line parts words",
             {typed("abc\xB3"
                    "def"),
              {Key::word_left}},
             "abc\xB3"
             "def",
             4},
            {"a letter not ASCII is in its word",
             {typed("ab\x82"
                    "c d"),
              {Key::word_left},
              {Key::word_left}},
             "ab\x82"
             "c d",
             0},
        },
        false, true);
    // The same bytes as in the box line row above, with the code page switched off: \xB3 now
    // counts as a letter, the seven bytes are one word and the cursor goes to 0 instead of 4.
    expect_cases({{"every byte above ASCII a letter",
                   {typed("abc\xB3"
                          "def"),
                    {Key::word_left}},
                   "abc\xB3"
                   "def",
                   0}},
                 false, false);
}

// The characters the editor draws: each its bytes, a letter with its marks.
TEST(AnswerLine, TheCharactersOfTheText) {
    const struct {
        const char* name;
        bool utf8;
        std::string text;
        // The offset one past the last byte of each character, in order. For "a" with two marks
        // and then "b" that is 1 + 2 + 2 = 5, then 6.
        std::vector<std::size_t> ends;
    } cases[] = {
        {"ASCII", true, "ab", {1, 2}},
        {"marks with their letter", true, "a\u0301\u0323b", {5, 6}},
        {"a wide character", true, "\u6771x", {3, 4}},
        {"invalid bytes, each alone", true, "\xFF\xE6\x9D", {1, 2, 3}},
        {"a mark after an invalid byte goes with it", true, "\xFF\u0301", {3}},
        {"8-bit: each byte", false, "\xC3\xA9\xCC\x81", {1, 2, 3, 4}},
        {"empty", true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerLine line(c.utf8, false);
        line.begin();
        // The empty row presses no key at all, so it checks the characters of a line just begun.
        if (!c.text.empty()) line.press(Key::text, c.text);
        std::vector<std::size_t> ends;
        std::size_t begin = 0;
        for (const AnswerLine::Character& ch : line.characters()) {
            // Each character has to start where the one before ended, the first at 0. Together
            // with the list of ends this shows that the characters cover the text with no gap or
            // overlap.
            EXPECT_EQ(ch.begin, begin);
            ends.push_back(ch.end);
            begin = ch.end;
        }
        // Comparing the whole list also catches a missing or extra character, which the loop alone
        // would not notice; for the empty text the loop does not run and both lists are empty.
        EXPECT_EQ(ends, c.ends);
    }
}

}  // namespace
