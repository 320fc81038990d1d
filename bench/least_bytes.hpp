// The fewest bytes that take a terminal from one screen to the next, worked out from the
// two screens alone as a terminal emulator (libvterm) shows them, whatever program made
// them: only the cells that differ are written, each glyph at its UTF-8 length, with the
// shortest cursor moves, one colour change wherever the colours change, and an erase
// (the whole screen, the rest of a row, a run of cells) wherever that is cheaper.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tests/support/vterm_screen.hpp"

namespace bench {

// The colours a glyph is drawn in, as the emulator shows them.
using Pen = ShownPen;

struct Shot {
    int columns = 0;
    int rows = 0;
    std::vector<ShownCell> cells;  // row by row
    int cursor_row = 0;
    int cursor_column = 0;
    Pen pen;  // what the next glyph is drawn in
    // False for what the terminal showed before the program: anything at all, cursor and
    // colours included.
    bool known = true;
    const ShownCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
};

// A terminal emulator to feed a program's bytes into.
class Emulator {
  public:
    Emulator(int columns, int rows) : screen_(columns, rows) {}

    void feed(std::string_view bytes) { screen_.feed(bytes); }
    Shot shot() const;

  private:
    VtermScreen screen_;
};

struct Least {
    std::size_t bytes = 0;
    int changed_cells = 0;  // cells that show differently afterwards
};

// What the cells and the cursor of `after` cost from `before`, the colours left in force
// too where they are the terminal's defaults again (at a program's end).
Least least_bytes(const Shot& before, const Shot& after);

// Bytes no screen shows but a step needs all the same: the modes set and reset (bracketed
// paste), and the bell.
std::size_t mode_bytes(std::string_view sent);

}  // namespace bench
