// The answer line at the terminal: the program's own line editor. The text and what
// each key does to it are the AnswerLine's; the editor draws it into the screen model
// the way the PC's line input drew it: from the cursor on, in the colours of the cells
// it lands on, wrapping at once past the last column and scrolling the screen below the
// last row. Where the cursor moves into a part of a long answer scrolled out of sight,
// the rows come back to show it.
#pragma once

#include <array>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answer_line.hpp"
#include "console/screen/screen.hpp"
#include "keys.hpp"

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
    bool take_bell() { return line_.take_bell(); }

  private:
    // A character of the text as a cell shows it.
    struct Shown {
        Cell cell;  // glyph and marks; the attribute comes from the cell it lands on
        int width;  // 1 or 2 columns
    };

    void start_at_cursor();  // the view of a new line, which covers no cell yet
    void show_the_mode();    // overwriting or not, in the cursor's shape
    void end_line();
    Shown shown(std::string_view character) const;

    // Drawing into the model; offsets are cells from start_.
    using Row = std::array<Cell, kColumns>;
    void draw();
    std::vector<int> lay_out(const std::vector<Shown>& glyphs) const;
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
    AnswerLine line_;
    bool utf8_;
    bool cp437_;

    // The first cell of the answer, in cells from the top left: below 0 once a long
    // answer has scrolled its start off the screen.
    int start_ = 0;
    // The rows of a long answer out of sight: those scrolled off above (the nearest
    // last) and below (the nearest first), drawn in as the model shows them again.
    std::vector<Row> above_;
    std::deque<Row> below_;
    std::vector<Cell> under_;  // what the cells the answer covers held before it
    int drawn_ = 0;            // cells the answer covers now, from start_
};

}  // namespace console
