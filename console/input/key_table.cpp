/*
 * Holds the terminal keys as rows of names, byte sequences and effects, and writes the help text
 * from them. The rows are built once, on the first call of key_table(), and shared read-only after
 * that. The decoder in keys.cpp fills its lookup from each key's bytes, while key_help() uses the
 * names and effects, so an edit to a row reaches both. key_help() takes the rows in table order,
 * joins a row's names with key_names(), and passes names and then effect through fold(), which
 * appends to the same growing string.
 */
#include "key_table.hpp"

#include <cstddef>

namespace console {
namespace {

using namespace std::string_view_literals;

// The bytes of Alt or Ctrl with a key that does nothing, as xterm, VTE, tmux and
// terminals that send Meta as an Esc before the key spell them.
std::vector<std::string_view> unbound_alt_keys() {
    // Samples for the decoder's separate paths: Esc with an ASCII key, with two- and three-byte
    // UTF-8, with a modifier inside the CSI, and with a whole CSI or SS3 key after it. The literal
    // before the 1 is split because a hex escape takes every hex digit that follows it.
    return {"\x1bx",
            "\x1b"
            "1",
            "\x1b\xC3\xA9",
            "\x1b\xE6\x9D\xB1",
            "\x1b[1;3A",
            "\x1b\x1b[3~",
            "\x1b\x1bOP"};
}

std::vector<std::string_view> unbound_ctrl_keys() {
    // The sv suffix keeps the NUL as a view of one byte; from a plain literal the view would stop
    // at it and be empty, and the lookup reads bytes[0] of each entry.
    return {"\0"sv, "\x07", "\x0f", "\x12", "\x16", "\x1b[1;5A", "\x1b[1;5B"};
}

// F1 to F4 as xterm, VTE, st and tmux send them, then as rxvt-unicode and the Linux
// console do; F5 to F12 alike in all but the Linux console's F5.
std::vector<std::string_view> function_keys() {
    // The ESC [ [ entries are four bytes long: csi_key gives them a branch of their own, since the
    // second [ would otherwise count as the final byte and leave the letter to be typed.
    return {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[11~", "\x1b[12~", "\x1b[13~",
            "\x1b[14~", "\x1b[[A",  "\x1b[[B",  "\x1b[[C",  "\x1b[[D",  "\x1b[[E",  "\x1b[15~",
            "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
}

// Row order is the order of the help. A byte may stand in two rows only with the same Key, as 0x08
// does for Backspace and Ctrl-H: in the lookup a later single byte overwrites an earlier one,
// while a longer sequence keeps its first entry. The lookup also keeps views of these bytes, so
// they must be literals or otherwise outlive it.
std::vector<KeyRow> make_key_table() {
    return {
        {{{"printable text", Key::text, {"a", "Z", " ", "\xC3\xA9", "\xE6\x9D\xB1"}}},
         "inserted at the cursor, or over the character there when overwriting (UTF-8 by "
         "character; wide characters take two columns)"},
        {{{"Insert", Key::toggle_overwrite, {"\x1b[2~", "\x1b[4h", "\x1b[4l"}}},
         "switches between inserting and overwriting (an underline cursor where the terminal "
         "can change its shape), for this answer; each answer starts inserting"},
        {{{"Left", Key::left, {"\x1b[D", "\x1bOD"}}, {"Ctrl-B", Key::left, {"\x02"}}},
         "one character back"},
        {{{"Right", Key::right, {"\x1b[C", "\x1bOC"}}, {"Ctrl-F", Key::right, {"\x06"}}},
         "one character forward"},
        {{{"Ctrl-Left", Key::word_left, {"\x1b[1;5D", "\x1bOd", "\x1b[5D"}},
          {"Alt-Left", Key::word_left, {"\x1b[1;3D", "\x1b\x1b[D", "\x1b\x1bOD"}},
          {"Alt-B",
           Key::word_left,
           {"\x1b"
            "b",
            "\x1b"
            "B"}}},
         "one word back (a word: letters and digits of any script)"},
        {{{"Ctrl-Right", Key::word_right, {"\x1b[1;5C", "\x1bOc", "\x1b[5C"}},
          {"Alt-Right", Key::word_right, {"\x1b[1;3C", "\x1b\x1b[C", "\x1b\x1bOC"}},
          {"Alt-F",
           Key::word_right,
           {"\x1b"
            "f",
            "\x1b"
            "F"}}},
         "one word forward (a word: letters and digits of any script)"},
        {{{"Home", Key::home, {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}},
          {"Ctrl-A", Key::home, {"\x01"}}},
         "to the start of the answer"},
        {{{"End", Key::end, {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}},
          {"Ctrl-E", Key::end, {"\x05"}}},
         "to the end of the answer"},
        {{{"Backspace", Key::backspace, {"\x7f", "\x08"}}, {"Ctrl-H", Key::backspace, {"\x08"}}},
         "deletes the character before the cursor"},
        {{{"Delete", Key::delete_forward, {"\x1b[3~", "\x1b[P"}}},
         "deletes the character at the cursor"},
        {{{"Ctrl-D", Key::delete_or_end, {"\x04"}}},
         "deletes the character at the cursor; on an empty answer ends the input"},
        {{{"Ctrl-U", Key::kill_to_start, {"\x15"}}}, "deletes to the start of the answer"},
        {{{"Ctrl-K", Key::kill_to_end, {"\x0b"}}}, "deletes to the end of the answer"},
        {{{"Ctrl-W", Key::kill_word_back, {"\x17"}}},
         "deletes the word before the cursor, back to a blank"},
        {{{"Alt-Backspace", Key::kill_word_left, {"\x1b\x7f", "\x1b\x08"}}},
         "deletes the word before the cursor (a word as Alt-B takes it)"},
        {{{"Alt-D",
           Key::kill_word_right,
           {"\x1b"
            "d",
            "\x1b"
            "D"}}},
         "deletes the word after the cursor (a word as Alt-B takes it)"},
        {{{"Ctrl-Y", Key::yank, {"\x19"}}},
         "puts back the text last deleted by a word, to the start, to the end or by Esc"},
        {{{"Ctrl-T", Key::transpose, {"\x14"}}},
         "swaps the character before the cursor and the one under it (the last two at the end)"},
        {{{"Ctrl-_", Key::undo, {"\x1f"}}, {"Ctrl-X Ctrl-U", Key::prefix, {"\x18\x15"}}},
         "undoes the last edit, one edit a press, back to the answer as the question offered it"},
        {{{"Esc", Key::clear_line, {"\x1b"}}},
         "clears the answer at once; Esc and a key within 50 ms (ESCDELAY) are that key with "
         "Alt"},
        {{{"Up", Key::history_back, {"\x1b[A", "\x1bOA"}}, {"Ctrl-P", Key::history_back, {"\x10"}}},
         "the answer before: the earlier answers to the same question, newest first, then what "
         "KOVA.CFG held for it when the dialogue began; at the menu, the earlier choices"},
        {{{"Down", Key::history_forward, {"\x1b[B", "\x1bOB"}},
          {"Ctrl-N", Key::history_forward, {"\x0e"}}},
         "the answer after, back to the one being typed"},
        {{{"Ctrl-L", Key::repaint, {"\x0c"}}}, "paints the whole screen again"},
        {{{"Enter", Key::enter, {"\r", "\n"}}}, "ends the answer"},
        {{{"Ctrl-Z", Key::end_of_input, {"\x1a"}}},
         "stops the program (job control); as a byte, with job control off, ends the input"},
        {{{"F1 to F12", Key::ignored, function_keys()},
          {"PgUp", Key::ignored, {"\x1b[5~"}},
          {"PgDn", Key::ignored, {"\x1b[6~"}},
          {"Tab", Key::ignored, {"\t"}},
          {"Shift-Tab", Key::ignored, {"\x1b[Z"}},
          {"Alt with any other key", Key::ignored, unbound_alt_keys()},
          {"Ctrl-X with any other key", Key::prefix, {"\x18\x1b[D", "\x18x"}},
          {"Ctrl with any other key", Key::ignored, unbound_ctrl_keys()}},
         "ignored, read whole: no part of it is typed"},
    };
}

// Effects start here, which leaves them 79 - 26 = 53 columns a line.
constexpr std::size_t kHelpColumn = 26;
// A line that reaches the last column of an 80-column terminal wraps on some.
constexpr std::size_t kHelpWidth = 79;

// `text` folded at its `gaps` into `out`, whose last line was begun at `column`; the
// lines after it are indented to `indent`. A gap's last character, a blank, goes.
void fold(std::string_view text, std::string_view gap, std::size_t column, std::size_t indent,
          std::string& out) {
    while (column + text.size() > kHelpWidth) {
        // The last gap whose kept part still fits: from column 26 with a blank as gap, the search
        // starts at 53, and 26 + 53 = 79. The subtraction is unsigned, so `column` must stay well
        // below kHelpWidth.
        std::size_t cut = text.rfind(gap, kHelpWidth - column - (gap.size() - 1));
        // With no gap in reach, the line runs long up to the first gap rather than break inside a
        // name or word.
        if (cut == std::string_view::npos || cut == 0) cut = text.find(gap);
        if (cut == std::string_view::npos) break;
        // All of the gap but its last character stays, so a folded list of names keeps its comma
        // at the line's end.
        out.append(text.substr(0, cut + gap.size() - 1)).append("\n").append(indent, ' ');
        text.remove_prefix(cut + gap.size());
        column = indent;
    }
    out.append(text);
}

}  // namespace

const std::vector<KeyRow>& key_table() {
    // Built on first use, so the decoder's own static lookup can call this while it is being
    // constructed, whatever the order of initialization.
    static const std::vector<KeyRow> table = make_key_table();
    return table;
}

// The separator must match the gap key_help() folds at, and no name may contain it.
std::string key_names(const KeyRow& row) {
    std::string names;
    for (const TableKey& key : row.keys) {
        if (!names.empty()) names += ", ";
        names += key.name;
    }
    return names;
}

std::string key_help() {
    std::string text = "Keys at a terminal:\n";
    for (const KeyRow& row : key_table()) {
        const std::size_t row_begins = text.size();
        text += "  ";
        // The last row's names take 113 bytes: the fold comes after "Alt with any other key,", at
        // 64 columns, and the other 50 bytes follow at indent 4.
        fold(key_names(row), ", ", 2, 4, text);
        // Names that fold, or reach the column, leave the effect a line of its own.
        const std::size_t line_begins = text.rfind('\n') + 1;
        const std::size_t column = text.size() - line_begins;
        // The text before a row ends in a newline, so a later line start means the names folded,
        // however short their last line is. Otherwise two blanks must fit before the effect:
        // "Ctrl-_, Ctrl-X Ctrl-U" ends at column 23 and gets 3, while "Ctrl-Left, Alt-Left, Alt-B"
        // ends at 28 and sends its effect to the next line.
        if (line_begins > row_begins || column + 2 > kHelpColumn) {
            text += '\n';
            text.append(kHelpColumn, ' ');
        } else {
            text.append(kHelpColumn - column, ' ');
        }
        fold(row.effect, " ", kHelpColumn, kHelpColumn, text);
        text += '\n';
    }
    return text;
}

}  // namespace console
