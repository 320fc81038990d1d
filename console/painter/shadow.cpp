/*
 * Keeps the record of what the terminal shows in step with what is sent to it. A plan's outcome is
 * taken in as cells, a text count for each row and the pen; the screen's row stamps are then
 * noted, so that unchanged rows can be passed over later.
 */
#include "shadow.hpp"

#include <algorithm>

namespace console {

void Shadow::set_row(int row, const CellRow& cells, int text) {
    rows_[static_cast<std::size_t>(row)] = cells;
    text_[static_cast<std::size_t>(row)] = text;
}

void Shadow::take(const ShownAfter& after) {
    if (after.fill) {
        CellRow filled;
        filled.fill(*after.fill);
        const int text = holds_text(*after.fill) ? kColumns : 0;
        for (int row = 0; row < kRows; ++row)
            set_row(row, filled, text);
    }
    // Painted rows go in after the fill, which would otherwise overwrite them.
    for (const PaintedRow& painted : after.rows)
        set_row(painted.row, painted.cells, painted.text);
    pen_ = after.pen;
    known_ = true;
}

// Rows outside the range keep their stamps: first 1 and count 24 stamp rows 1 to 24.
void Shadow::remember_stamps(const Screen& screen, int first, int count) {
    for (int row = first; row < first + count; ++row)
        painted_[static_cast<std::size_t>(row)] = screen.row_stamp(row);
}

void Shadow::forget_black_backgrounds() {
    // Text is written in the colours in force without a look at the background's way.
    if (pen_.colours && background_of(*pen_.colours) == 0 && !pen_.black_sent_as_default)
        pen_.colours.reset();
    for (int row = 0; row < kRows; ++row) {
        CellRow cells = this->row(row);
        for (Cell& cell : cells) {
            if (background_of(cell.attribute) == 0) cell = Cell{kUnknownGlyph, 0, cell.attribute};
        }
        set_row(row, cells,
                static_cast<int>(std::count_if(cells.begin(), cells.end(), holds_text)));
        // With its stamp kept, the row would pass as already painted and its unknown cells would
        // not be drawn again.
        painted_[static_cast<std::size_t>(row)].reset();
    }
}

}  // namespace console
