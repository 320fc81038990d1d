// What the terminal shows, as far as the painter knows: its cells, where its cursor
// stands and the colours it draws in. The planner only reads it; a plan the painter
// sends is then taken into it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen/screen.hpp"

namespace console {

using CellRow = std::array<Cell, kColumns>;

// The cursor (in screen rows) and the colours in force, each once known.
struct Pen {
    std::optional<Position> cursor;
    std::optional<std::uint8_t> colours;
    bool black_sent_as_default = false;  // the black background set is the terminal's own
    // The foreground set is the terminal's own, which no attribute spells: after a reset.
    bool foreground_default = false;
};

// A cell that a farewell must not leave standing below: neither blank nor unknown.
constexpr bool holds_text(const Cell& c) {
    return c.glyph != kUnknownGlyph && !c.blank();
}

struct PaintedRow {
    PaintedRow(int row, const CellRow& cells, int text) : row(row), cells(cells), text(text) {}

    int row;
    CellRow cells;
    int text;  // cells that hold text

    void show(int column, const Cell& cell) {
        Cell& shown = cells[static_cast<std::size_t>(column)];
        text += (holds_text(cell) ? 1 : 0) - (holds_text(shown) ? 1 : 0);
        shown = cell;
    }
};

// What the terminal shows once a plan is sent: every cell as `fill` where the plan
// erases the display first, then the rows the plan paints as they end up.
struct ShownAfter {
    std::optional<Cell> fill;
    std::vector<PaintedRow> rows;
    Pen pen;
};

class Shadow {
  public:
    // False until a plan has painted everything, and again once the terminal's content
    // is lost (after a stop, a new size, Ctrl-L).
    bool known() const { return known_; }
    void forget() { known_ = false; }

    const CellRow& row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const Cell& at(int column, int row) const {
        return this->row(row)[static_cast<std::size_t>(column)];
    }
    // Cells of the row that hold text: neither blank nor unknown.
    int text_cells(int row) const { return text_[static_cast<std::size_t>(row)]; }
    const Pen& pen() const { return pen_; }
    // Whether the row holds what the screen's row with `stamp` holds, as painted from it.
    bool painted_from(int row, std::uint64_t stamp) const {
        const auto& painted = painted_[static_cast<std::size_t>(row)];
        return painted && *painted == stamp;
    }

    // The stamp of the screen row the row was painted from, where it is known.
    std::optional<std::uint64_t> painted_stamp(int row) const {
        return painted_[static_cast<std::size_t>(row)];
    }

    void take(const ShownAfter& after);
    // The rows from `first` on now hold the screen's rows as they are stamped.
    void remember_stamps(const Screen& screen, int first, int count);
    // Black cells were drawn in the terminal's black, not its own background: they are
    // no longer what the screen wants, whatever their glyph.
    void forget_black_backgrounds();

  private:
    void set_row(int row, const CellRow& cells, int text);

    bool known_ = false;
    std::array<CellRow, kRows> rows_{};
    std::array<int, kRows> text_{};
    // The screen's stamp of each row when it was last painted; rows not painted since
    // have none.
    std::array<std::optional<std::uint64_t>, kRows> painted_{};
    Pen pen_;
};

}  // namespace console
