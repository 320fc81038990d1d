// The answer line at a terminal: keys as terminals send them, read by the session from
// an emulated terminal (libvterm), give the line's bytes, and the terminal shows exactly
// the screen model while they are typed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/input/line_reader.hpp"
#include "console/screen/colours.hpp"
#include "console/terminal/terminal_session.hpp"
#include "tests/support/emulated_terminal.hpp"
#include "tests/support/model_on_screen.hpp"

using console::Position;
using console::Screen;
using console::TerminalSession;
using namespace std::string_literals;

// Failures name a place as column,row from 0.
namespace console {
inline void PrintTo(const Position& p, std::ostream* out) {
    *out << p.column << "," << p.row;
}
}  // namespace console

namespace {

console::TerminalProfile utf8_terminal() {
    console::TerminalProfile p;
    p.colours = console::Colours::ansi16;
    p.charset = console::Charset::utf8;
    return p;
}

// A session on an emulated terminal, its cursor after a prompt on a blue screen.
struct AtAPrompt {
    explicit AtAPrompt(int columns = 80, int rows = 25, console::Position prompt_at = {1, 1},
                       console::TerminalProfile profile = utf8_terminal())
        : terminal(columns, rows), session(screen, terminal, profile, true, false) {
        screen.set_background(console::colour::kBlue);
        screen.clear();
        screen.move_cursor(prompt_at.column, prompt_at.row);
        screen.write("? ");
    }

    // Every line typed, until the input or the terminal ends; Up calls back `recall`
    // at each.
    std::vector<std::string> lines(const std::vector<std::string>& recall = {}) {
        std::vector<std::string> out;
        std::string line;
        while ((end = session.read_line(line, recall)) == TerminalSession::LineEnd::line)
            out.push_back(line);
        return out;
    }

    std::string shown_differently() const {
        return difference(terminal.shown(), screen, console::Colours::ansi16);
    }

    Screen screen;
    EmulatedTerminal terminal;
    TerminalSession session;
    TerminalSession::LineEnd end = TerminalSession::LineEnd::line;
};

struct KeysCase {
    const char* name;
    std::vector<std::string> reads;  // each one read; "" is a pause in the typing
    std::vector<std::string> lines;
    std::string first_row;  // as the terminal shows it when the keys are all read
};

const KeysCase kKeysCases[] = {
    {"plain text", {"abc\r"}, {"abc"}, "? abc"},
    {"Left, Left, then text", {"12\x1b[D\x1b[D", "3\r"}, {"312"}, "? 312"},
    {"Left and Right in application mode", {"ab\x1bOD\x1bOD\x1bOCX\r"}, {"aXb"}, "? aXb"},
    {"Ctrl-B and Ctrl-F", {"ab\x02\x02\x06X\r"}, {"aXb"}, "? aXb"},
    {"Home and End, vt220 and rxvt", {"bc\x1b[1~a\x1b[4~d\x1b[7~<\x1b[8~>\r"}, {"<abcd>"}, ""},
    {"Home and End, xterm", {"bc\x1b[Ha\x1b[Fd\x1bOH<\x1bOF>\r"}, {"<abcd>"}, ""},
    {"Ctrl-A and Ctrl-E",
     {"bc\x01"
      "a\x05"
      "d\r"},
     {"abcd"},
     ""},
    {"Backspace as DEL and as ^H",
     {"abx\x7f\x08"
      "c\r"},
     {"ac"},
     "? ac"},
    {"Left, then Backspace", {"abcd\x1b[D\x7f\r"}, {"abd"}, "? abd"},
    {"Backspace at the start deletes nothing", {"ab\x01\x7f\r"}, {"ab"}, ""},
    {"Delete", {"abc\x1b[D\x1b[D\x1b[3~\r"}, {"ac"}, "? ac"},
    {"Ctrl-D on a line with text deletes", {"abc\x01\x04\r"}, {"bc"}, "? bc"},
    {"Insert toggles overwrite", {"abc\x01\x1b[2~XY\x1b[2~Z\r"}, {"XYZc"}, "? XYZc"},
    {"Ctrl-U kills to the start", {"abc\x1b[D\x15\r"}, {"c"}, "? c"},
    {"Ctrl-K kills to the end", {"abc\x01\x1b[C\x0b\r"}, {"a"}, "? a"},
    {"Ctrl-W kills a word", {"one two  \x17\r"}, {"one "}, "? one"},
    {"Ctrl-Left and Alt-B",
     {"one two\x1b[1;5DX\x1b"
      "bY\r"},
     {"one YXtwo"},
     ""},
    {"Ctrl-Right and Alt-F",
     {"one two\x01\x1b[1;5CX\x1b"
      "fY\r"},
     {"oneX twoY"},
     ""},
    {"Esc alone clears the line", {"abc\x1b", "", "d\r"}, {"d"}, "? d"},
    // Meta sent as an Esc before the key ("Esc+" Meta): Alt-Left is ESC ESC [ D.
    {"Alt-Left and Alt-Right as xterm sends them",
     {"one two\x1b[1;3DX\x01\x1b[1;3CY\r"},
     {"oneY Xtwo"},
     ""},
    {"Meta-Left and Meta-Right", {"abc def\x1b\x1b[DX\x01\x1b\x1bOCY\r"}, {"abcY Xdef"}, ""},
    {"Meta-Left cut across reads", {"abc def\x1b", "\x1b[", "DX\r"}, {"abc Xdef"}, ""},
    {"Meta with any other sequence is ignored whole",
     {"abc def\x1b\x1b[3~\x1b\x1b[1;5A\x1b\x1bOP\x1b\x1b[200~X\r"},
     {"abc defX"},
     ""},
    {"Alt and a letter that is not ASCII is ignored whole",
     {"abc def\x1b\xC3\xA9\x1b\xE6\x9D", "\xB1X\r"},
     {"abc defX"},
     "? abc defX"},
    {"rxvt-unicode's Ctrl-Left and Ctrl-Right", {"abc def\x1bOdX\x01\x1bOcY\r"}, {"abcY Xdef"}, ""},
    {"Ctrl-Left and Ctrl-Right of older xterm setups",
     {"abc def\x1b[5DX\x01\x1b[5CY\r"},
     {"abcY Xdef"},
     ""},
    {"st's Delete", {"AYB\x1b[D\x1b[D\x1b[D\x1b[P\r"}, {"YB"}, "? YB"},
    {"st's Insert toggles overwrite", {"abc\x01\x1b[4hXY\x1b[4lZ\r"}, {"XYZc"}, "? XYZc"},
    {"Alt and a letter is ignored", {"ab\x1bxc\r"}, {"abc"}, "? abc"},
    {"F-keys, PgUp, PgDn, mouse reports, Tab are ignored",
     {"a\x1bOP\x1b[15~\x1b[24~\x1b[5~\x1b[6~\x1b[[A\x1b[M !!\x1b[<0;1;1M\t\x1b[99;9Zb\r"},
     {"ab"},
     "? ab"},
    {"a sequence cut across reads", {"a\x1b[", "3~b\r"}, {"ab"}, "? ab"},
    {"a sequence never finished is dropped", {"a\x1b[1;", "", "b\r"}, {"ab"}, "? ab"},
    {"Ctrl-L paints again",
     {"ab\x0c"
      "c\r"},
     {"abc"},
     "? abc"},
    {"Enter as LF", {"ab\n"}, {"ab"}, ""},
    {"CR LF in one read is one line end", {"a\r\nb\r\n\r"}, {"a", "b", ""}, ""},
    {"a paste of a conference's answers",
     {"\x1b[200~1\r\n12\rN\nA\x1b[201~", "\r"},
     {"1", "12", "N", "A"},
     ""},
    {"pasted control bytes are dropped", {"\x1b[200~a\tb\x7f\x1b[Dc\x1b[201~\r"}, {"abc"}, ""},
    {"a pasted CR LF split between reads", {"\x1b[200~x\r", "\ny\x1b[201~\r"}, {"x", "y"}, ""},
    // The Linux console marks no paste: its line ends are told from Enter by their bytes.
    {"an unmarked CR LF split between reads", {"x\r", "\ny\r\n"}, {"x", "y"}, ""},
    {"an unmarked CR LF split where a read of the session ends",
     {std::string(console::kLineBound, 'a') + "\r\n12\r\nN\r\n"},
     {std::string(console::kLineBound, 'a'), "12", "N"},
     ""},
    // What a kill takes, Ctrl-Y puts back at the cursor.
    {"Ctrl-K, then Ctrl-Y elsewhere",
     {"abc def\x01\x06\x06\x06\x0bX\x01\x19\r"},
     {" defabcX"},
     "?  defabcX"},
    {"Ctrl-W, then Ctrl-Y at the start", {"abc def\x17\x01\x19\r"}, {"defabc "}, ""},
    {"Ctrl-U, then Ctrl-Y twice", {"ab\x15\x19\x19\r"}, {"abab"}, ""},
    {"Esc clears, Ctrl-Y gives the line back", {"abc\x1b", "", "\x19\r"}, {"abc"}, ""},
    // Esc then a key typed at once: Esc, then that key, where the two make no key.
    {"Esc then Enter in one read leaves the answer empty", {"abc\x1b\r"}, {""}, ""},
    {"Esc then Ctrl-A in one read clears, then goes home", {"abc\x1b\x01X\r"}, {"X"}, ""},
    {"Esc, a pause, then a letter: cleared, the letter typed", {"abc\x1b", "", "x\r"}, {"x"}, ""},
    {"what an earlier answer's kill took", {"gone\x15\r", "\x19\r"}, {"", "gone"}, ""},
    {"a kill of nothing keeps the last kill", {"ab\x15\x0b\x19\r"}, {"ab"}, ""},
    {"Alt-D kills a word forward",
     {"abc def\x01\x1b"
      "d\x05\x19\r"},
     {" defabc"},
     ""},
    {"Alt-Backspace kills a word back, stopping at punctuation",
     {"abc-def\x1b\x7f\x01\x19\r"},
     {"defabc-"},
     ""},
    {"Ctrl-T inside the line", {"abc\x02\x14\r"}, {"acb"}, ""},
    {"Ctrl-T at the end swaps the last two", {"abc\x14X\r"}, {"acbX"}, ""},
    {"Ctrl-T at the start does nothing", {"abc\x01\x14\r"}, {"abc"}, ""},
    {"Ctrl-T with a character of two bytes",
     {"a\xC3\xA9\x14\r"},
     {"\xC3\xA9"
      "a"},
     ""},
    // Overwriting counts characters, not bytes.
    {"a character of two bytes typed over one of one",
     {"abc\x01\x1b[2~\u00E9\r"},
     {"\u00E9"
      "bc"},
     ""},
    {"a character of one byte typed over one of three",
     {"\u6771\u6771\x01\x1b[2~x\r"},
     {"x\u6771"},
     "? x\u6771"},
    {"a character typed over one with marks", {"e\u0301f\x01\x1b[2~g\r"}, {"gf"}, ""},
    {"overwrite is off again at the next answer",
     {"abc\x1b[2~\r", "xyz\x01Q\r"},
     {"abc", "Qxyz"},
     ""},
    // At the bound a character overwritten by one of more bytes than the room left
    // stays: nothing is deleted for what is not typed.
    {"overwrite on a full answer, a character that does not fit",
     {std::string(console::kLineBound, 'a') + "\x01\x1b[2~\xE6\x9D\xB1\r"},
     {std::string(console::kLineBound, 'a')},
     ""},
    {"overwrite on a full answer, a character that fits",
     {std::string(console::kLineBound, 'a') + "\x01\x1b[2~b\r"},
     {"b" + std::string(console::kLineBound - 1, 'a')},
     ""},
    // Undo goes back change by change to the line as it was offered; a run of keys
    // typed one by one is one change, and a move is none.
    {"Ctrl-_ takes back a kill, then the typing", {"abc def\x17\x1f\x1f", "X\r"}, {"X"}, ""},
    {"keys typed one by one are one change", {"a", "b", "c", "\x1f", "d\r"}, {"d"}, "? d"},
    {"undo goes no further than the empty line",
     {"ab\x1f\x1f\x1f"
      "c\r"},
     {"c"},
     ""},
    {"undo puts the cursor back where the change found it",
     {"ab cd\x02\x02\x17\x1fY\r"},
     {"ab Ycd"},
     ""},
    {"undo after a move takes back the typing before it",
     {"ab\x02X\x02\x1f\x1f"
      "c\r"},
     {"c"},
     ""},
    {"undo of Ctrl-T, of Ctrl-Y, of Delete",
     {"abc\x14\x1f\x15\x19\x1f\x1f\x01\x1b[3~\x1f\r"},
     {"abc"},
     ""},
    {"undo of characters typed over", {"abc\x01\x1b[2~XY\x1f\r"}, {"abc"}, ""},
    {"Esc clears, undo gives the line back", {"abc\x1b", "", "\x1f\r"}, {"abc"}, ""},
    {"undo reaches no earlier answer", {"abc\r", "\x1f\x1fX\r"}, {"abc", "X"}, ""},
    {"Ctrl-X Ctrl-U undoes", {"abc\x15\x18\x15X\r"}, {"abcX"}, ""},
    // Typed by hand, Ctrl-X and the key after it come as far apart as the hand makes them.
    {"Ctrl-X, a pause, Ctrl-U", {"abc\x15\x18", "", "", "\x15X\r"}, {"abcX"}, ""},
    {"Ctrl-X and a sequence: the sequence is ignored whole", {"ab\x18\x1b[DX\r"}, {"abX"}, ""},
    {"Ctrl-X and text: the first character is ignored", {"ab\x18\xC3\xA9xy\r"}, {"abxy"}, "? abxy"},
    {"Ctrl-X and Enter: Enter is ignored", {"ab\x18\r", "c\r"}, {"abc"}, ""},
    {"Ctrl-X, Ctrl-X, Ctrl-U: the second Ctrl-X is the key ignored",
     {"ab\x18\x18\x15X\r"},
     {"X"},
     ""},
    {"Ctrl-X and Ctrl-L: the screen is painted again, nothing else",
     {"ab\x01\x18\x0c\x0bX\r"},
     {"X"},
     "? X"},
    // Words are letters and numbers of any script; punctuation and symbols of any
    // script part them, and a mark goes with its letter.
    {"Alt-B stops after a dash not ASCII",
     {"abc\u2014def\x1b"
      "bX\r"},
     {"abc\u2014Xdef"},
     "? abc\u2014Xdef"},
    {"Alt-F stops before a symbol not ASCII",
     {"abc\u20ACdef\x01\x1b"
      "fX\r"},
     {"abcX\u20ACdef"},
     ""},
    {"Ctrl-Left and Meta-Right across guillemets",
     {"\u00ABab\u00BB cd\x1b[1;5DX\x01\x1b\x1b[CY\r"},
     {"\u00ABabY\u00BB Xcd"},
     ""},
    {"ideographs and their full stop",
     {"\u6771\u4EAC\u3002\u65E5\u672C\x1b"
      "bX\x1b"
      "b\x1b"
      "bY\r"},
     {"Y\u6771\u4EAC\u3002X\u65E5\u672C"},
     ""},
    {"Hangul, Greek, Cyrillic and Arabic-Indic digits are words",
     {"\uD55C\uAE00-\u03B1\u03B2-\u0436\u0451-\u0661\u0662\x1b"
      "b\x1b"
      "b\x1b"
      "b\x1b"
      "bX\r"},
     {"X\uD55C\uAE00-\u03B1\u03B2-\u0436\u0451-\u0661\u0662"},
     ""},
    {"a mark goes with the letter it is on",
     {"ab\u2014cafe\u0301\x1b"
      "bX\r"},
     {"ab\u2014Xcafe\u0301"},
     ""},
    {"Alt-Backspace stops at punctuation not ASCII",
     {"x \u00ABabc\u00BB\x1b\x7fY\r"},
     {"x \u00ABY"},
     ""},
    {"Alt-D stops at punctuation not ASCII",
     {"\u00ABabc\u00BB x\x01\x1b"
      "dY\r"},
     {"Y\u00BB x"},
     ""},
    {"Ctrl-W still kills back to a blank", {"ab cd\u2014ef\x17X\r"}, {"ab X"}, ""},
    {"Enter, then Enter typed later", {"x\r", "\ry\r"}, {"x", "", "y"}, ""},
    {"LF, then LF typed later", {"x\n", "\ny\n"}, {"x", "", "y"}, ""},
    {"Enter, then text and an LF typed later", {"x\r", "y\n"}, {"x", "y"}, ""},
    {"a typed NUL (Ctrl-@) is ignored", {"a\0b\r"s}, {"ab"}, "? ab"},
    {"a pasted NUL is dropped", {"\x1b[200~a\0b\x1b[201~\r"s}, {"ab"}, "? ab"},
    {"Backspace over a wide character", {"x\xE6\x9D\xB1\x7fZ\r"}, {"xZ"}, "? xZ"},
    {"Left, then Delete over a wide character",
     {"x\xE6\x9D\xB1Z\x1b[D\x1b[D\x1b[3~\r"},
     {"xZ"},
     "? xZ"},
    {"every mark of a character is shown with it",
     {"a\u0301\u0323x\r"},
     {"a\u0301\u0323x"},
     "? a\u0301\u0323x"},
    // A cell holds five marks, as libvterm's do; the answer keeps every one.
    {"marks past what a cell holds are kept, not drawn",
     {"a\u0300\u0301\u0302\u0303\u0304\u0305x\r"},
     {"a\u0300\u0301\u0302\u0303\u0304\u0305x"},
     "? a\u0300\u0301\u0302\u0303\u0304x"},
    {"the marks of Hebrew, Arabic and Thai",
     {"\u05E9\u05B8\u05C1 \u0628\u064E\u0651 \u0E01\u0E34\u0E48", "\x7f\u0E01\u0E49\r"},
     {"\u05E9\u05B8\u05C1 \u0628\u064E\u0651 \u0E01\u0E49"},
     "? \u05E9\u05B8\u05C1 \u0628\u064E\u0651 \u0E01\u0E49"},
    {"Backspace takes a letter with all its marks", {"xa\u0301\u0323\u0308\x7f\r"}, {"x"}, ""},
    {"a combining mark goes with its letter", {"e\xCC\x81x\x1b[D\x7f\r"}, {"x"}, "? x"},
    {"invalid bytes are kept and shown as U+FFFD",
     {"a\xFF\xFE"
      "b\r"},
     {"a\xFF\xFE"
      "b"},
     "? a\xEF\xBF\xBD\xEF\xBF\xBD"
     "b"},
    {"a C1 control character shows as invalid text does",
     {"a\xC2\x9B"
      "1;1H\r"},
     {"a\xC2\x9B"
      "1;1H"},
     "? a\xEF\xBF\xBD"
     "1;1H"},
    // The edges of UTF-8: no lead byte of an overlong form, no surrogate, nothing past
    // U+10FFFF; each byte of what is not a character shows as U+FFFD.
    {"C0 and C1 lead bytes",
     {"a\xC0\xAF\xC1\xBF"
      "b\r"},
     {"a\xC0\xAF\xC1\xBF"
      "b"},
     "? a\uFFFD\uFFFD\uFFFD\uFFFD"
     "b"},
    {"a surrogate",
     {"a\xED\xA0\x80"
      "b\r"},
     {"a\xED\xA0\x80"
      "b"},
     "? a\uFFFD\uFFFD\uFFFD"
     "b"},
    {"an overlong form of three bytes",
     {"a\xE0\x80\xAF"
      "b\r"},
     {"a\xE0\x80\xAF"
      "b"},
     "? a\uFFFD\uFFFD\uFFFD"
     "b"},
    {"past U+10FFFF",
     {"a\xF4\x90\x80\x80"
      "b\r"},
     {"a\xF4\x90\x80\x80"
      "b"},
     "? a\uFFFD\uFFFD\uFFFD\uFFFD"
     "b"},
    {"a character cut short at the end of the answer",
     {"a\xE6\x9D\r"},
     {"a\xE6\x9D"},
     "? a\uFFFD\uFFFD"},
    // The combining marks' range, from its first to its last; past it, a letter.
    {"the edges of the marks' range",
     {"a\u0300b\u036Fc\u0360\u02FF\u0370\r"},
     {"a\u0300b\u036Fc\u0360\u02FF\u0370"},
     "? a\u0300b\u036Fc\u0360\u02FF\uFFFD"},
    {"a character split between reads",
     {"a\xE6\x9D",
      "\xB1"
      "b\r"},
     {"a\xE6\x9D\xB1"
      "b"},
     "? a\xE6\x9D\xB1"
     "b"},
    {"Ctrl-Z after text ends the line and the input",
     {"ab\x1a"
      "cd\r"},
     {"ab"},
     "? ab"},
};

TEST(LineEditor, KeysAsTerminalsSendThem) {
    for (const KeysCase& c : kKeysCases) {
        SCOPED_TRACE(c.name);
        AtAPrompt at;
        for (const std::string& read : c.reads) {
            if (read.empty()) {
                at.terminal.pause();
            } else {
                at.terminal.type(read);
            }
        }
        // What is left unfinished at the end is typed no further: the last line is
        // there on the screen, not in the lines.
        EXPECT_EQ(at.lines(), c.lines);
        EXPECT_EQ(at.shown_differently(), "");
        if (!c.first_row.empty()) {
            EXPECT_EQ(at.terminal.shown().row_text(0), c.first_row);
        }
    }
}

// Where every byte is a character: code page 437 says which are letters; of another
// 8-bit set the editor knows nothing, and takes every byte above ASCII for a letter.
TEST(LineEditor, WordsInAnEightBitLocale) {
    const struct {
        const char* name;
        console::Charset charset;
        std::string keys;
        std::string line;
    } cases[] = {
        {"code page 437, a box line parts words", console::Charset::cp437,
         "abc\xB3"
         "def\x1b"
         "bX\r",
         "abc\xB3"
         "Xdef"},
        {"code page 437, a letter not ASCII is in its word", console::Charset::cp437,
         "ab\x82"
         "c d\x1b"
         "b\x1b"
         "bX\r",
         "Xab\x82"
         "c d"},
        {"another 8-bit set, every byte above ASCII a letter", console::Charset::ascii,
         "abc\xB3"
         "def\x1b"
         "bX\r",
         "Xabc\xB3"
         "def"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console::TerminalProfile profile = utf8_terminal();
        profile.charset = c.charset;
        AtAPrompt at(80, 25, {1, 1}, profile);
        at.terminal.type(c.keys);
        EXPECT_EQ(at.lines(), std::vector<std::string>{c.line});
    }
}

// Up and Down call back what the caller offers for the line, newest first, and only
// that: a line typed before is not offered unless it is among them.
TEST(LineEditor, UpAndDownWalkTheAnswersOffered) {
    const struct {
        const char* name;
        std::vector<std::string> recall;  // offered at every line
        std::vector<std::string> reads;
        std::vector<std::string> lines;
        std::string first_row;  // as the terminal shows it at the end
    } cases[] = {
        {"Up past the oldest stays there, Down past the newest is the line typed",
         {"second", "first"},
         {"dra\x1b[A\x1b[A\x1b[A\r", "\x1b[A\x1b[A\x1b[A\x1b[B\r", "dra\x1b[A\x1b[Bft\r",
          "\x1b[Bx\r"},
         {"first", "second", "draft", "x"},
         ""},
        {"Ctrl-P and Ctrl-N, and Up in application mode",
         {"c", "b", "a"},
         {"\x10\x10\x10\x0e\r", "\x1bOA\x1bOA\r"},
         {"b", "b"},
         ""},
        {"Enter alone stores the answer recalled", {"abc"}, {"\x1b[A\r"}, {"abc"}, "? abc"},
        {"a recalled answer is edited as a typed one",
         {"abc def"},
         {"\x1b[A\x01X\x1b[F\x7f\x1b"
          "b\x0b\r"},
         {"Xabc "},
         "? Xabc"},
        {"a repeat is offered once, where it stands first",
         {"a", "b", "a", "c", "b"},
         {"\x1b[A\x1b[A\x1b[A\r", "\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\r"},
         {"c", "c"},
         ""},
        {"an empty answer is not offered", {"", "x", ""}, {"\x1b[A\r"}, {"x"}, "? x"},
        {"a recalled line is undone back to itself, the line typed to its own start",
         {"first"},
         {"dra\x1b[A\x1f\r", "dra\x1b[A\x1b[B\x1f\r"},
         {"first", ""},
         ""},
        {"a line typed is not offered with the next",
         {},
         {"typed\r", "\x1b[A\r"},
         {"typed", ""},
         ""},
        {"a long answer recalled whole",
         {std::string(console::kLineBound, 'r')},
         {"\x1b[A\x01\x1b[3~\r"},
         {std::string(console::kLineBound - 1, 'r')},
         ""},
        {"a recalled answer shown in UTF-8",
         {"\xC3\xA9t\xC3\xA9"},
         {"\x1b[A\r"},
         {"\xC3\xA9t\xC3\xA9"},
         "? \xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtAPrompt at;
        for (const std::string& read : c.reads)
            at.terminal.type(read);
        EXPECT_EQ(at.lines(c.recall), c.lines);
        EXPECT_EQ(at.shown_differently(), "");
        if (!c.first_row.empty()) {
            EXPECT_EQ(at.terminal.shown().row_text(0), c.first_row);
        }
    }
}

// A key's sequence cut by a read is waited for only as long as the terminal's profile
// says: a lone Esc clears the line at once, and bytes that come within the wait still
// make their key.
TEST(LineEditor, ASequenceCutByAReadIsWaitedForBriefly) {
    const struct {
        const char* name;
        int wait_ms;  // the profile's, from ESCDELAY
    } cases[] = {{"the default", console::kSequenceWaitMs}, {"ESCDELAY=300", 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console::TerminalProfile profile = utf8_terminal();
        profile.sequence_wait_ms = c.wait_ms;
        AtAPrompt at(80, 25, {1, 1}, profile);
        at.terminal.type("abc\x1b");
        at.terminal.pause();
        at.terminal.type("de\x1b[");
        at.terminal.type("DX\r");
        EXPECT_EQ(at.lines(), std::vector<std::string>{"dXe"});
        EXPECT_EQ(at.terminal.waits(), (std::vector<int>{c.wait_ms, c.wait_ms}));
    }
    EXPECT_EQ(console::kSequenceWaitMs, 50);
}

TEST(LineEditor, EndOfInputAndHangUp) {
    AtAPrompt empty_line;
    empty_line.terminal.type("ab\r\x04");
    EXPECT_EQ(empty_line.lines(), std::vector<std::string>{"ab"});
    EXPECT_EQ(empty_line.end, TerminalSession::LineEnd::end_of_input);
    std::string line = "unchanged";
    EXPECT_EQ(empty_line.session.read_line(line), TerminalSession::LineEnd::end_of_input);
    EXPECT_EQ(line, "unchanged");  // ended for good

    AtAPrompt hung_up;
    hung_up.terminal.type("half an answer");
    EXPECT_TRUE(hung_up.lines().empty());
    EXPECT_EQ(hung_up.end, TerminalSession::LineEnd::hung_up);
}

TEST(LineEditor, AFullLineTakesNoMoreAndRingsTheBell) {
    AtAPrompt at;
    at.terminal.type(std::string(console::kLineBound - 1, 'a') + "\xE6\x9D\xB1" + "bc\r");
    const std::vector<std::string> lines = at.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(console::kLineBound - 1, 'a'));  // never half a character
    EXPECT_NE(at.terminal.written().find('\a'), std::string::npos);
}

// At the bound the README gives, 4095 bytes: what fits is taken whole, character by
// character, and the bell rings for what is refused, typed at once or key by key.
TEST(LineEditor, TheBoundOf4095BytesAtItsEdge) {
    const std::string a4092(4092, 'a');
    const struct {
        const char* name;
        std::vector<std::string> reads;
        std::string line;
        bool bell;
    } cases[] = {
        {"4095 bytes", {a4092 + "aaa"}, a4092 + "aaa", false},
        {"4095 bytes, then a key", {a4092 + "aaa", "b"}, a4092 + "aaa", true},
        {"4096 bytes at once", {a4092 + "aaab"}, a4092 + "aaa", true},
        {"4094 bytes, then two keys", {a4092 + "aa", "b", "c"}, a4092 + "aab", true},
        {"a character of three bytes that ends on the bound",
         {a4092 + "\u6771"},
         a4092 + "\u6771",
         false},
        {"a character of three bytes one past the bound", {a4092 + "a\u6771"}, a4092 + "a", true},
        {"a character of two bytes one past the bound", {a4092 + "aa\u00E9"}, a4092 + "aa", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtAPrompt at;
        for (const std::string& read : c.reads)
            at.terminal.type(read);
        at.terminal.type("\r");
        EXPECT_EQ(at.lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(at.terminal.written().find('\a') != std::string::npos, c.bell);
    }
}

// The PC's rules: the answer wraps at once past the last column, the screen scrolls
// below the last row, and Enter leaves the cursor at the start of the row below.
TEST(LineEditor, WrapsAtOnceAndScrollsAtTheLastRow) {
    AtAPrompt at(80, 25, {40, 25});
    at.terminal.type(std::string(39, 'w') + "\r" + std::string(45, 'x'));
    EXPECT_EQ(at.lines(), std::vector<std::string>{std::string(39, 'w')});
    EXPECT_EQ(at.shown_differently(), "");
    // 39 answered characters fill row 25 from column 42 and wrap at once: two scrolls
    // (the wrap, then Enter), and the second answer is typed on the bottom row.
    EXPECT_EQ(at.terminal.shown().row_text(22), std::string(39, ' ') + "? " + std::string(39, 'w'));
    EXPECT_EQ(at.terminal.shown().row_text(24), std::string(45, 'x'));
    EXPECT_EQ(at.screen.cursor(), (console::Position{45, 24}));
}

// An answer longer than the screen scrolls its start off the top; the cursor and every
// cell drawn stay on the screen, and the terminal shows them. The cursor taken into the
// part out of sight brings it back, the rows around it as they were; an answer that fits
// again shows from its start. After each line the next prompt is written where the line
// left the cursor, as a dialogue writes it.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k)
        out += text;
    return out;
}

TEST(LineEditor, AnAnswerLongerThanTheScreenKeepsItsCursorOnIt) {
    const std::string x(80, 'x');
    const std::string x3000(3000, 'x');
    std::string wide;
    for (int k = 0; k < 1365; ++k)
        wide += "\xE6\x9D\xB1";
    struct Row {
        int row;
        std::string text;
    };
    const struct {
        const char* name;
        std::string keys;
        std::vector<std::string> lines;
        Position cursor;        // the model's, once the keys are all taken
        std::vector<Row> rows;  // as the terminal shows them then
    } cases[] = {
        // The answer from column 3 scrolls 13 rows; Enter on the bottom row one more.
        {"3,000 bytes, Enter",
         x3000 + "\rok\r",
         {x3000, "ok"},
         {6, 24},
         {{0, x}, {22, x.substr(0, 42)}, {23, "next? ok"}, {24, "next?"}}},
        // Emptied, the answer fits again: the screen is as it was before it, its prompt
        // on the top row.
        {"3,000 bytes, Ctrl-U, Enter",
         x3000 + "\x15\rok\r",
         {"", "ok"},
         {6, 2},
         {{0, "?"}, {1, "next? ok"}, {2, "next?"}, {24, ""}}},
        {"3,000 bytes, Home, text, Ctrl-K, Enter",
         x3000 + "\x01" + "ab\x0b\rok\r",
         {"ab", "ok"},
         {6, 2},
         {{0, "? ab"}, {1, "next? ok"}, {2, "next?"}}},
        {"3,000 bytes, 1,002 Backspaces (still too long), Enter",
         x3000 + std::string(1002, '\x7f') + "\rok\r",
         {std::string(1998, 'x'), "ok"},
         {6, 14},
         {{0, x}, {11, x}, {12, ""}, {13, "next? ok"}, {14, "next?"}}},
        {"3,000 bytes, 1,003 Backspaces (it fits), Enter",
         x3000 + std::string(1003, '\x7f') + "\rok\r",
         {std::string(1997, 'x'), "ok"},
         {6, 24},
         {{0, x}, {22, x.substr(0, 79)}, {23, "next? ok"}, {24, "next?"}}},
        // The start comes back on the screen with its prompt, and what is typed there shows.
        {"3,000 bytes, Home", x3000 + "\x01", {}, {2, 0}, {{0, "? " + x.substr(2)}, {24, x}}},
        {"3,000 bytes, Home, text",
         x3000 + "\x01" + "AB",
         {},
         {4, 0},
         {{0, "? AB" + x.substr(4)}, {1, x}}},
        // Past the bottom row the rows move up one at a time, the cursor on the last.
        {"3,000 bytes, Home, 1,997 Rights",
         x3000 + "\x01" + repeated("\x1b[C", 1997),
         {},
         {79, 24},
         {{0, "? " + x.substr(2)}, {24, x}}},
        {"3,000 bytes, Home, 1,998 Rights",
         x3000 + "\x01" + repeated("\x1b[C", 1998),
         {},
         {0, 24},
         {{0, x}, {24, x}}},
        // Text put in above the bottom row pushes the answer's end past it: the rows move
        // up to keep the end on the screen, the cursor with them.
        {"3,000 bytes, 50 Lefts, 40 typed",
         x3000 + repeated("\x1b[D", 50) + std::string(40, 'y'),
         {},
         {32, 23},
         {{0, x},
          {22, std::string(72, 'x') + std::string(8, 'y')},
          {23, std::string(32, 'y') + std::string(48, 'x')},
          {24, "xx"}}},
        // Enter shows the answer's end, and the line ends below it.
        {"3,000 bytes, Home, text, Enter",
         x3000 + "\x01" + "X\rok\r",
         {"X" + x3000, "ok"},
         {6, 24},
         {{0, x}, {22, x.substr(0, 43)}, {23, "next? ok"}, {24, "next?"}}},
        {"1,365 wide characters, Ctrl-U, Enter",
         wide + "\x15\rok\r",
         {"", "ok"},
         {6, 2},
         {{0, "?"}, {1, "next? ok"}}},
        {"1,365 wide characters, Enter", wide + "\r", {wide}, {6, 24}, {{24, "next?"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtAPrompt at;
        at.terminal.type(c.keys);
        std::vector<std::string> lines;
        std::string line;
        while (at.session.read_line(line) == TerminalSession::LineEnd::line) {
            lines.push_back(line);
            at.screen.write("next? ");
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(at.screen.cursor(), c.cursor);
        EXPECT_EQ(at.shown_differently(), "");
        for (const Row& r : c.rows)
            EXPECT_EQ(at.terminal.shown().row_text(r.row), r.text) << "row " << r.row + 1;
    }
}

TEST(LineEditor, ANewSizeRepaintsTheAnswerAndTheSameSizeSendsNothing) {
    AtAPrompt at;
    at.terminal.type("typed before");
    at.terminal.resize(80, 25);
    at.terminal.type(" and");
    at.terminal.resize(60, 20);
    at.terminal.type(" after\r");
    EXPECT_EQ(at.lines(), std::vector<std::string>{"typed before and after"});
    EXPECT_EQ(difference(at.terminal.shown(), at.screen, console::Colours::ansi16, 60, 20), "");
    EXPECT_EQ(at.terminal.shown().row_text(0), "? typed before and after");
    // " and" cost its four glyphs: the same size painted nothing again.
    EXPECT_EQ(at.terminal.written().find("\x1b[2J", 10), at.terminal.written().rfind("\x1b[2J"));
}

// A terminal made narrower and then wide again before the program looks has lost what
// stood past the narrow edge, although its size is the one the program painted for.
TEST(LineEditor, ASizeThatCameAndWentRepaintsAll) {
    AtAPrompt at;
    at.terminal.type(std::string(70, 'w'));
    EXPECT_EQ(at.lines(), std::vector<std::string>{});
    ASSERT_EQ(at.shown_differently(), "");
    at.terminal.resize(40, 10);
    at.terminal.resize(80, 25);
    at.terminal.type("x");
    at.lines();
    EXPECT_EQ(at.shown_differently(), "");
}

// An answer that runs past a narrow terminal's edge: the columns shown follow the cursor,
// half the terminal's width to its left, and painted afresh the row fills the terminal.
// A glyph written in its last column leaves the terminal's cursor where the next move
// is not what the painter counts on.
TEST(LineEditor, PaintedAfreshOnANarrowTerminalTheColumnsShownFollowTheCursor) {
    AtAPrompt at(20, 5, {1, 20});
    at.screen.clear();
    at.screen.move_cursor(1, 20);
    at.screen.write("ENTER A NUMBER ->");
    at.terminal.type("   ");
    at.lines();
    at.terminal.lose_content();
    at.terminal.type("x");
    at.lines();
    EXPECT_EQ(at.screen.cursor().column, 21);
    // The prompt's end, column 17, came within 5 columns of the edge: the terminal shows
    // from column 7 on since, and the cursor has kept its margin.
    EXPECT_EQ(at.terminal.shown().cursor_column(), 14);
    EXPECT_EQ(difference(at.terminal.shown(), at.screen, console::Colours::ansi16, 20, 5, 15, 7),
              "");
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Overwriting shows in the cursor's shape, a steady underline, where the terminal can
// change it; inserting in the terminal's own, which nothing is sent for until the shape
// has once been changed. Each answer starts inserting. libvterm's own shape is a
// blinking block.
TEST(LineEditor, TheCursorsShapeShowsOverwriting) {
    const std::string insert = "\x1b[2~";
    const struct {
        const char* name;
        std::vector<std::string> reads;
        bool shapes;  // the terminal takes DECSCUSR
        std::string shape;
        std::size_t set_to_underline;
        std::size_t set_to_own;
    } cases[] = {
        {"never overwriting: nothing sent", {"abc"}, true, "blinking block", 0, 0},
        {"overwriting", {"abc", insert}, true, "steady underline", 1, 0},
        {"inserting again", {"abc", insert, "X", insert}, true, "blinking block", 1, 1},
        {"st's Insert", {"abc\x1b[4h"}, true, "steady underline", 1, 0},
        {"the next answer inserts", {"abc", insert, "\r", "x"}, true, "blinking block", 1, 1},
        {"keys in one read: the shape as they leave it",
         {"a" + insert + "b" + insert + "c"},
         true,
         "blinking block",
         0,
         0},
        {"the Linux console: nothing sent", {"abc", insert}, false, "blinking block", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console::TerminalProfile profile = utf8_terminal();
        profile.cursor_shapes = c.shapes;
        AtAPrompt at(80, 25, {1, 1}, profile);
        for (const std::string& read : c.reads)
            at.terminal.type(read);
        at.lines();
        EXPECT_EQ(at.terminal.shown().cursor_shape(), c.shape);
        EXPECT_EQ(count_of(at.terminal.written(), "\x1b[4 q"), c.set_to_underline);
        EXPECT_EQ(count_of(at.terminal.written(), "\x1b[0 q"), c.set_to_own);
        at.session.finish();
        EXPECT_EQ(at.terminal.shown().cursor_shape(), "blinking block") << "after the end";
    }
}

TEST(LineEditor, KeysTypedAheadShowAfterTheirPrompt) {
    AtAPrompt at;
    at.terminal.type("first\rsecond\r");
    std::string line;
    ASSERT_EQ(at.session.read_line(line), TerminalSession::LineEnd::line);
    at.screen.write("\r\nnext prompt ");
    ASSERT_EQ(at.session.read_line(line), TerminalSession::LineEnd::line);
    EXPECT_EQ(line, "second");
    // Painted when the session next waits for keys; the script's end hangs it up there.
    EXPECT_EQ(at.session.read_line(line), TerminalSession::LineEnd::hung_up);
    EXPECT_EQ(at.terminal.shown().row_text(0), "? first");
    EXPECT_EQ(at.terminal.shown().row_text(2), "next prompt second");
}

}  // namespace
