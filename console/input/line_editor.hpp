// The answer line at the terminal: the program's own line editor. It keeps the typed
// text and draws it into the screen model the way the PC's line input drew it: from
// the cursor on, in the colours of the cells it lands on, wrapping at once past the
// last column and scrolling the screen below the last row. Where the cursor moves into
// a part of a long answer scrolled out of sight, the rows come back to show it.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.hpp"
#include "keys.hpp"
#include "line_reader.hpp"

namespace console {

class LineEditor {
  public:
    // `utf8`: the locale's character set is UTF-8; otherwise every byte is a character.
    // `cp437`: that 8-bit set is code page 437, the screen's own.
    LineEditor(Screen& screen, bool utf8, bool cp437);

    // A new line, starting at the screen's cursor. Up and Down walk `recall`, the
    // earlier answers to the same question, newest first; one offered twice is offered
    // where it stands first, an empty one not at all.
    void begin(std::span<const std::string> recall = {});

    // last_line: the line ends, and with it the input (Ctrl-Z after text).
    enum class Outcome { editing, line_ended, last_line, input_ended };
    // One key; `text` holds the bytes of a Key::text.
    Outcome press(Key key, std::string_view text = {});

    // The line typed; taken once the line has ended, the editor is ready for the next.
    std::string take_line();
    // Whether a key was refused since the last call (the line is full).
    bool take_bell();

  private:
    struct Unit {
        std::size_t begin;  // byte offset in text_
        std::size_t end;
        Cell cell;  // glyph and mark; the attribute comes from the cell it lands on
        int width;  // 1 or 2 columns
    };

    // A change to the text as undo takes it back: `inserted` bytes from `begin` stand
    // where `removed` stood, and the cursor was at `cursor` before it.
    struct Change {
        std::size_t begin;
        std::string removed;
        std::size_t inserted;
        std::size_t cursor;
    };

    // What a key does to the line: one operation a key, looked up in one table
    // (operation_of); `text` holds the bytes of a Key::text.
    using Operation = Outcome (LineEditor::*)(std::string_view text);
    static Operation operation_of(Key key);
    Outcome type_text(std::string_view text);
    Outcome end_answer(std::string_view);
    Outcome end_answer_and_input(std::string_view);
    Outcome delete_or_end_input(std::string_view);
    Outcome delete_forward(std::string_view);
    Outcome delete_back(std::string_view);
    Outcome move_left(std::string_view);
    Outcome move_right(std::string_view);
    Outcome move_word_left(std::string_view);
    Outcome move_word_right(std::string_view);
    Outcome move_home(std::string_view);
    Outcome move_end(std::string_view);
    Outcome toggle_overwrite(std::string_view);
    Outcome kill_to_start(std::string_view);
    Outcome kill_to_end(std::string_view);
    Outcome kill_word_back_key(std::string_view);
    Outcome kill_word_left_key(std::string_view);
    Outcome kill_word_right_key(std::string_view);
    Outcome yank(std::string_view);
    Outcome transpose_key(std::string_view);
    Outcome undo_key(std::string_view);
    Outcome take_prefix(std::string_view);
    Outcome clear_line(std::string_view);
    Outcome recall_older_key(std::string_view);
    Outcome recall_newer_key(std::string_view);
    Outcome nothing(std::string_view);
    // The line drawn again after a change, as every editing key leaves it.
    Outcome drawn();

    std::vector<Unit> units() const;
    std::vector<std::size_t> character_ends(std::string_view bytes) const;
    std::size_t unit_at_or_after(const std::vector<Unit>& u, std::size_t offset) const;
    void insert(std::string_view bytes);
    void replace(std::size_t begin, std::size_t end, std::string_view bytes);
    void keep_for_undo(std::size_t begin, std::size_t end, std::size_t inserted);
    void undo();
    Key after_prefix(Key key, std::string_view& text) const;
    void erase(std::size_t begin, std::size_t end);
    void set_text(std::string text);
    void move_to(std::size_t offset) { at_ = offset; }
    bool in_word(const Unit& unit) const;
    void step_left();
    void step_right();
    void word_left();
    void word_right();
    void kill_word_back();
    void kill(std::size_t begin, std::size_t end);  // erased, and kept for a yank
    void kill_word_left();
    void kill_word_right();
    void transpose();
    void offer(std::span<const std::string> recall);
    void recall_older();
    void recall_newer();
    void end_line();
    void show_the_mode();  // overwriting or not, in the cursor's shape

    // Drawing into the model; offsets are cells from start_.
    using Row = std::array<Cell, kColumns>;
    void draw();
    std::vector<int> lay_out(const std::vector<Unit>& units) const;
    int view_shift(int cells, int cursor, bool browsing) const;
    void shift_view(int rows);
    void scroll_one_row_up();
    void scroll_one_row_down();
    Row row_of_screen(int row) const;
    void put_row(int row, const Row& cells);
    void restore_cells();
    const Cell& original(int offset);
    void extend_to(int offset);
    Position position_of(int offset) const;
    bool on_screen(int offset) const;
    Cell* off_screen(int offset);  // the kept cell, or null where none is kept
    void put(int offset, const Cell& cell);

    Screen& screen_;
    bool utf8_;
    bool cp437_;
    std::string text_;
    std::size_t at_ = 0;  // the insertion point, a byte offset on a character boundary
    bool overwrite_ = false;
    bool bell_ = false;

    // The first cell of the answer, in cells from the top left: below 0 once a long
    // answer has scrolled its start off the screen.
    int start_ = 0;
    // The rows of a long answer out of sight: those scrolled off above (the nearest
    // last) and below (the nearest first), drawn in as the model shows them again.
    std::vector<Row> above_;
    std::deque<Row> below_;
    std::vector<Cell> under_;  // what the cells the answer covers held before it
    int drawn_ = 0;            // cells the answer covers now, from start_

    std::string killed_;               // what the last kill took, in this answer or an earlier one
    std::vector<std::string> recall_;  // newest first
    std::size_t recalled_ = 0;         // 0 on the line being typed, else recall_[recalled_ - 1]
    std::string draft_;                // the line being typed, kept while recall_ is walked

    // Back to the line as it was offered, change by change; a run of typed characters
    // is one change, as readline takes it. A recalled line starts a list of its own,
    // and the line being typed gets its list back when the walk returns to it.
    std::vector<Change> undo_;
    std::vector<Change> draft_undo_;
    std::size_t cursor_at_key_ = 0;  // where the cursor stood before the key now taken
    bool typing_ = false;            // the key now taken and the one before are typed text
    bool last_typed_ = false;
    bool prefixed_ = false;  // Ctrl-X came, and the key after it is still to come
};

}  // namespace console
