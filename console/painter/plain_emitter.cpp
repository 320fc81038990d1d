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
        if (must_show_again(screen, row)) {
            show_row_again(out, screen, row);
            continue;
        }
        for (int column = 0; column < kColumns; ++column) {
            const Cell& wanted = screen.cell(column, row);
            Cell& shown = shown_.at(column, row);
            if (same_text(wanted, shown)) continue;
            shown = wanted;
            if (wanted.blank()) continue;  // plain text cannot erase
            move(out, {column, row});
            append_cell(out, wanted, charset_);
            cursor_.column = std::min(column + 1, kColumns - 1);
            line_dirty_ = true;
        }
    }
    // Only forward: the cursor cannot be taken back on the line, and a new line for it
    // would show the row cut at the cursor, not the row.
    const Position at = screen.cursor();
    if (at.row > cursor_.row || (at.row == cursor_.row && at.column >= cursor_.column))
        move(out, at);
    return out;
}

bool PlainEmitter::same_text(const Cell& a, const Cell& b) {
    return a.glyph == b.glyph && a.marks == b.marks;
}

// The terminal's current line shows this row, and a change cannot be written on it:
// it lies behind the cursor, or it takes text away. Rows with no text left are passed
// over: there is nothing to show of them.
bool PlainEmitter::must_show_again(const Screen& screen, int row) const {
    if (row != cursor_.row || !line_dirty_) return false;
    bool changed = false;
    bool text_left = false;
    for (int column = 0; column < kColumns; ++column) {
        const Cell& wanted = screen.cell(column, row);
        const Cell& shown = shown_.at(column, row);
        text_left = text_left || !wanted.blank();
        if (same_text(wanted, shown)) continue;
        if (column < cursor_.column || (wanted.blank() && !shown.blank())) changed = true;
    }
    return changed && text_left;
}

// On a new line, which stands for the row from here on: the row's text as it is now.
void PlainEmitter::show_row_again(std::string& out, const Screen& screen, int row) {
    out += "\r\n";
    int end = 0;
    for (int column = 0; column < kColumns; ++column) {
        shown_.at(column, row) = screen.cell(column, row);
        if (!screen.cell(column, row).blank()) end = column + 1;
    }
    for (int column = 0; column < end; ++column)
        append_cell(out, shown_.at(column, row), charset_);
    cursor_ = Position{std::min(end, kColumns - 1), row};
    line_dirty_ = end > 0;
}

void PlainEmitter::forget_black_backgrounds() {
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            Cell& cell = shown_.at(column, row);
            if (background_of(cell.attribute) == 0) cell = Cell{kUnknownGlyph, 0, cell.attribute};
        }
    }
}

// Down by new lines, right by writing what the row holds. A move back starts a new
// line, which stands for the row.
void PlainEmitter::move(std::string& out, Position target) {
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
