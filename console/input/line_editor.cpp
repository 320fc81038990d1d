#include "line_editor.hpp"

#include <algorithm>
#include <cstdint>

#include "console/text/cp437.hpp"
#include "console/text/utf8.hpp"

namespace console {
namespace {

// A cell's column, counted from the top left; also for a cell scrolled off above the
// screen, whose count is negative.
int column_of(int cell) {
    return (cell % kColumns + kColumns) % kColumns;
}

}  // namespace

LineEditor::LineEditor(Screen& screen, bool utf8, bool cp437)
    : screen_(screen), line_(utf8, cp437), utf8_(utf8), cp437_(cp437) {}

void LineEditor::begin(std::span<const std::string> recall) {
    line_.begin(recall);
    start_at_cursor();
}

void LineEditor::start_at_cursor() {
    const Position p = screen_.cursor();
    start_ = p.row * kColumns + p.column;
    under_.clear();
    above_.clear();
    below_.clear();
    drawn_ = 0;
    show_the_mode();
}

LineEditor::Outcome LineEditor::press(Key key, std::string_view text) {
    const bool overwriting = line_.overwriting();
    const AnswerLine::Effect effect = line_.press(key, text);
    if (line_.overwriting() != overwriting) show_the_mode();
    switch (effect) {
        case AnswerLine::Effect::edited:
            draw();
            return Outcome::editing;
        case AnswerLine::Effect::untouched:
            return Outcome::editing;
        case AnswerLine::Effect::line_ended:
            end_line();
            return Outcome::line_ended;
        case AnswerLine::Effect::last_line:
            end_line();
            return Outcome::last_line;
        case AnswerLine::Effect::input_ended:
            return Outcome::input_ended;
    }
    return Outcome::editing;
}

std::string LineEditor::take_line() {
    std::string line = line_.take_line();
    start_at_cursor();
    return line;
}

void LineEditor::show_the_mode() {
    screen_.set_cursor_shape(line_.overwriting() ? CursorShape::overwriting
                                                 : CursorShape::terminal_own);
}

// The line input leaves the cursor at the start of the row below the answer, in the
// terminal's own shape: what follows is no answer to overwrite.
void LineEditor::end_line() {
    draw();
    screen_.set_cursor_shape(CursorShape::terminal_own);
    const int row = std::clamp(position_of(drawn_).row + 1, 0, kRows);
    if (row == kRows) shift_view(1);
    screen_.place_cursor({0, std::min(row, kRows - 1)});
}

// What a terminal would draw in a width of its own, and a C1 control, which would be a
// command to it, show as invalid bytes do; a mark with nothing before it to sit on is
// drawn over a blank. A cell shows as many of the marks after it as it holds.
LineEditor::Shown LineEditor::shown(std::string_view character) const {
    Shown s{Cell{}, 1};
    const auto byte = static_cast<std::uint8_t>(character[0]);
    std::size_t at = 1;
    if (byte < 0x80 || !utf8_) {
        s.cell.glyph = byte < 0x80 || !cp437_ ? char32_t{byte} : cp437_glyph(byte);
        s.cell.typed = byte >= 0x80 && !cp437_;
    } else {
        const Decoded d = decode_utf8(character);
        at = d.length;
        const int width = d.valid ? columns_of(d.glyph) : -1;
        s.cell.glyph = width < 0 ? kReplacement : width == 0 ? U' ' : d.glyph;
        if (width == 0) s.cell.marks.add(d.glyph);
        s.width = std::max(width, 1);
    }
    while (at < character.size()) {
        const Decoded mark = decode_utf8(character.substr(at));
        s.cell.marks.add(mark.glyph);
        at += mark.length;
    }
    return s;
}

Position LineEditor::position_of(int offset) const {
    const int cell = start_ + offset;
    const int column = column_of(cell);
    return {column, (cell - column) / kColumns};
}

bool LineEditor::on_screen(int offset) const {
    const int cell = start_ + offset;
    return cell >= 0 && cell < kCells;
}

Cell* LineEditor::off_screen(int offset) {
    const Position p = position_of(offset);
    if (p.row < 0) {
        const int kept = static_cast<int>(above_.size()) + p.row;
        if (kept < 0) return nullptr;
        return &above_[static_cast<std::size_t>(kept)][static_cast<std::size_t>(p.column)];
    }
    const auto kept = static_cast<std::size_t>(p.row - kRows);
    if (kept >= below_.size()) return nullptr;
    return &below_[kept][static_cast<std::size_t>(p.column)];
}

void LineEditor::put(int offset, const Cell& cell) {
    if (on_screen(offset)) {
        screen_.put(position_of(offset), cell);
    } else if (Cell* kept = off_screen(offset)) {
        *kept = cell;
    }
}

const Cell& LineEditor::original(int offset) {
    while (static_cast<int>(under_.size()) <= offset) {
        const int k = static_cast<int>(under_.size());
        const Position p = position_of(k);
        const Cell* kept = on_screen(k) ? nullptr : off_screen(k);
        under_.push_back(on_screen(k) ? screen_.cell(p.column, p.row) : kept ? *kept : Cell{});
    }
    return under_[static_cast<std::size_t>(offset)];
}

// Rows below the last the answer reached come blank in the current colours, as the PC
// scrolled them in the moment a character went into its last cell.
void LineEditor::extend_to(int offset) {
    while (position_of(offset).row >= kRows + static_cast<int>(below_.size())) {
        Row blank;
        blank.fill(Cell{U' ', 0, screen_.attribute(), false});
        below_.push_back(blank);
    }
}

void LineEditor::restore_cells() {
    for (int k = 0; k < drawn_; ++k)
        put(k, under_[static_cast<std::size_t>(k)]);
    drawn_ = 0;
}

// Each character's first cell from start_, and last the cell after the answer. A wide
// character does not fit in the last column: it goes to the next row. Scrolling keeps
// the columns, so the cells hold wherever the start goes by whole rows.
std::vector<int> LineEditor::lay_out(const std::vector<Shown>& glyphs) const {
    std::vector<int> at;
    at.reserve(glyphs.size() + 1);
    int k = 0;
    for (const Shown& glyph : glyphs) {
        if (glyph.width == 2 && column_of(start_ + k) == kColumns - 1) ++k;
        at.push_back(k);
        k += glyph.width;
    }
    at.push_back(k);
    return at;
}

// Rows the model moves up (down where negative) for the answer's `cells` and its cursor.
// An answer that fits on the screen shows whole, from its start. Otherwise the screen
// scrolls as the PC's did while the answer grows at its foot; once the cursor has been
// taken above the top (`browsing`: rows are kept below), the rows stay put while the
// cursor is on them, and move no further than to bring it back on the screen.
int LineEditor::view_shift(int cells, int cursor, bool browsing) const {
    const int start_row = position_of(0).row;
    const int end_row = position_of(cells - 1).row;
    const int cursor_row = position_of(cursor).row;
    int shift = 0;
    if (start_row < 0 && column_of(start_) + cells <= kCells) {
        shift = start_row;
    } else if (!browsing && end_row >= kRows) {
        shift = end_row - (kRows - 1);
    }
    if (cursor_row - shift < 0) shift = cursor_row;
    if (cursor_row - shift >= kRows) shift = cursor_row - (kRows - 1);
    return shift;
}

LineEditor::Row LineEditor::row_of_screen(int row) const {
    Row cells;
    for (int column = 0; column < kColumns; ++column)
        cells[static_cast<std::size_t>(column)] = screen_.cell(column, row);
    return cells;
}

void LineEditor::put_row(int row, const Row& cells) {
    for (int column = 0; column < kColumns; ++column)
        screen_.put({column, row}, cells[static_cast<std::size_t>(column)]);
}

void LineEditor::scroll_one_row_up() {
    above_.push_back(row_of_screen(0));
    screen_.scroll_up();
    if (!below_.empty()) {
        put_row(kRows - 1, below_.front());
        below_.pop_front();
    }
    start_ -= kColumns;
}

void LineEditor::scroll_one_row_down() {
    if (above_.empty()) return;
    below_.push_front(row_of_screen(kRows - 1));
    for (int row = kRows - 1; row > 0; --row)
        put_row(row, row_of_screen(row - 1));
    put_row(0, above_.back());
    above_.pop_back();
    start_ += kColumns;
}

void LineEditor::shift_view(int rows) {
    for (; rows > 0; --rows)
        scroll_one_row_up();
    for (; rows < 0; ++rows)
        scroll_one_row_down();
}

void LineEditor::draw() {
    restore_cells();
    const std::vector<AnswerLine::Character> characters = line_.characters();
    std::vector<Shown> glyphs;
    glyphs.reserve(characters.size());
    for (const AnswerLine::Character& c : characters)
        glyphs.push_back(shown(std::string_view(line_.text()).substr(c.begin, c.end - c.begin)));
    const std::vector<int> at = lay_out(glyphs);
    const int cursor = at[AnswerLine::at_or_after(characters, line_.cursor())];
    const int cells = std::max(at.back(), cursor + 1);
    const bool browsing = !below_.empty();
    extend_to(cells - 1);
    for (std::size_t n = 0; n < glyphs.size(); ++n) {
        const int k = at[n];
        Cell cell = glyphs[n].cell;
        cell.attribute = original(k).attribute;
        put(k, cell);
        if (glyphs[n].width == 2) {
            original(k + 1);
            put(k + 1, {kWideTail, 0, cell.attribute});
        }
    }
    drawn_ = at.back();
    shift_view(view_shift(cells, cursor, browsing));
    screen_.place_cursor(position_of(cursor));
}

}  // namespace console
