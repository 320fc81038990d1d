/*
 * Shows the screen on a terminal that gets characters and line ends only. update writes the cells
 * whose glyph or mark differs from shown_, and move reaches each one by line ends or by writing
 * the row's shown cells again. A change of attribute alone sends nothing.
 */
#include "plain_emitter.hpp"

#include <algorithm>

#include "cell_bytes.hpp"

namespace console {

std::string PlainEmitter::update(const Screen& screen) {
    std::string out;
    if (!known_) {
        if (line_dirty_) out += "\r\n";
        line_dirty_ = false;
        shown_.fill(Cell{});
        cursor_ = Position{0, 0};
        known_ = true;
    }
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const Cell& wanted = screen.cell(column, row);
            Cell& shown = shown_.at(column, row);
            if (wanted.glyph == shown.glyph && wanted.mark == shown.mark) continue;
            // Recorded even for a blank that is not sent: if move later rewrites this row on a new
            // line, the old glyph is gone from it.
            shown = wanted;
            if (wanted.blank()) continue;  // plain text cannot erase
            move(out, {column, row});
            append_cell(out, wanted, charset_);
            cursor_.column = std::min(column + 1, kColumns - 1);
            line_dirty_ = true;
        }
    }
    move(out, screen.cursor());
    return out;
}

void PlainEmitter::forget_black_backgrounds() {
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            Cell& cell = shown_.at(column, row);
            // No wanted glyph equals the unknown one, so the next update takes the cell afresh and
            // sends it unless blank.
            if (background_of(cell.attribute) == 0) cell = Cell{kUnknownGlyph, 0, cell.attribute};
        }
    }
}

// Down by new lines, right by writing what the row holds. A move back starts a new
// line, which stands for the row.
void PlainEmitter::move(std::string& out, Position target) {
    // From column 10 back to column 4, a line end goes out and columns 0 to 3 are written again. A
    // clean line is reused without one.
    if (target.row < cursor_.row || (target.row == cursor_.row && target.column < cursor_.column)) {
        if (line_dirty_) out += "\r\n";
        cursor_ = Position{0, target.row};
        line_dirty_ = false;
    }
    if (cursor_.row < target.row) {
        for (; cursor_.row < target.row; ++cursor_.row)
            out += "\r\n";
        cursor_.column = 0;
        line_dirty_ = false;
    }
    for (; cursor_.column < target.column; ++cursor_.column) {
        append_cell(out, shown_.at(cursor_.column, cursor_.row), charset_);
        line_dirty_ = true;
    }
}

}  // namespace console
