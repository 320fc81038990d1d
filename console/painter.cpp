#include "painter.hpp"

#include <algorithm>
#include <array>

#include "colours.hpp"
#include "cp437.hpp"
#include "escapes.hpp"
#include "utf8.hpp"

namespace console {
namespace {

using escape::csi;

// The VGA text palette, so 24-bit terminals show the PC colours whatever their theme.
constexpr std::array<std::array<int, 3>, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

constexpr int kLongestGap = 4;  // beyond it a cursor move is never longer than the cells

std::string rgb(int selector, int pc_colour) {
    const auto& c = kVgaPalette[static_cast<std::size_t>(pc_colour)];
    return std::to_string(selector) + ";2;" + std::to_string(c[0]) + ";" + std::to_string(c[1]) +
           ";" + std::to_string(c[2]);
}

std::string foreground_code(Colours colours, int pc) {
    if (colours == Colours::truecolor) return rgb(38, pc);
    return std::to_string((pc & 8 ? 90 : 30) + colour::kAnsiOfPc[static_cast<std::size_t>(pc & 7)]);
}

char ascii_stand_in(char32_t g) {
    if (g == U'\u2500' || g == U'\u2501' || g == U'\u2550') return '-';
    if (g == U'\u2502' || g == U'\u2503' || g == U'\u2551') return '|';
    if (g >= 0x2500 && g <= 0x257F) return '+';
    if (g >= 0x2580 && g <= 0x259F) return '#';
    return '?';
}

}  // namespace

Painter::Painter(TerminalProfile profile, int columns, int rows)
    : profile_(profile), term_columns_(columns), term_rows_(rows) {}

std::string Painter::background_code(int pc) const {
    if (pc == 0 && black_is_terminal_background_) return "49";
    if (profile_.colours == Colours::truecolor) return rgb(48, pc);
    return std::to_string(40 + colour::kAnsiOfPc[static_cast<std::size_t>(pc)]);
}

void Painter::leave_black_to_the_terminal() {
    black_is_terminal_background_ = true;
    known_ = false;
}

void Painter::resize(int columns, int rows) {
    if (columns == term_columns_ && rows == term_rows_) return;
    term_columns_ = std::max(1, columns);
    term_rows_ = std::max(1, rows);
    known_ = false;
}

int Painter::visible_columns() const {
    return std::min(kColumns, term_columns_);
}
int Painter::visible_rows() const {
    return std::min(kRows, term_rows_);
}

bool Painter::looks_same(const Cell& wanted, const Cell& shown) const {
    if (wanted.glyph != shown.glyph || wanted.mark != shown.mark) return false;
    if (profile_.charset == Charset::ascii && wanted.glyph >= 0x80 && wanted.typed != shown.typed)
        return false;
    if (profile_.colours == Colours::none) return true;
    if (background_of(wanted.attribute) != background_of(shown.attribute)) return false;
    // A blank shows its background alone.
    return wanted.blank() || (foreground_of(wanted.attribute) == foreground_of(shown.attribute) &&
                              blinks(wanted.attribute) == blinks(shown.attribute));
}

void Painter::render(std::string& out, const Cell& cell) const {
    char32_t g = cell.glyph;
    if (g == kWideTail) return;  // drawn with the glyph on its left
    if (g < 0x20 || g == 0x7F) g = cp437_glyph(static_cast<std::uint8_t>(g));
    if (g < 0x80) {
        out.push_back(static_cast<char>(g));
    } else if (g <= 0x9F) {
        out.push_back('?');  // a C1 control to the terminal, in any character set
    } else if (profile_.charset == Charset::utf8) {
        append_utf8(out, g);
    } else if (cell.typed) {
        out.push_back(static_cast<char>(g));  // a byte of the locale's own character set
    } else if (profile_.charset == Charset::cp437) {
        out.push_back(static_cast<char>(cp437_byte(g).value_or('?')));
    } else {
        out.push_back(ascii_stand_in(g));
    }
    // Marks are typed in a UTF-8 locale only.
    if (cell.mark != 0) append_utf8(out, cell.mark);
}

void Painter::set_colours(std::string& out, std::uint8_t wanted, bool background_only) {
    if (profile_.colours == Colours::none) return;
    if (colours_ && background_only && background_of(*colours_) == background_of(wanted)) return;
    if (colours_ && *colours_ == wanted) return;
    const std::uint8_t target =
        background_only && colours_
            ? static_cast<std::uint8_t>((*colours_ & 0x8F) | (wanted & 0x70))
            : wanted;
    std::string codes;
    auto add = [&codes](const std::string& code) {
        if (!codes.empty()) codes += ';';
        codes += code;
    };
    if (!colours_) add("0");
    if (!colours_ || foreground_of(*colours_) != foreground_of(target))
        add(foreground_code(profile_.colours, foreground_of(target)));
    if (!colours_ || background_of(*colours_) != background_of(target))
        add(background_code(background_of(target)));
    if (colours_ ? blinks(*colours_) != blinks(target) : blinks(target))
        add(blinks(target) ? "5" : "25");
    out += escape::kCsi;
    out += codes;
    out += 'm';
    colours_ = target;
}

std::string Painter::move_sequence(Position target) const {
    const int row = target.row - top_;
    const int column = std::min(target.column, visible_columns() - 1);
    std::string best(escape::kCsi);
    if (row != 0 || column != 0) best += std::to_string(row + 1);
    if (column != 0) {
        best += ';';
        best += std::to_string(column + 1);
    }
    best += 'H';
    if (!cursor_) return best;
    const int from_row = cursor_->row - top_;
    const int from_column = cursor_->column;
    std::string other;
    if (row == from_row && column == from_column) {
        return {};
    } else if (row == from_row && column == 0) {
        other = "\r";
    } else if (row == from_row) {
        other =
            column > from_column ? csi(column - from_column, 'C') : csi(from_column - column, 'D');
    } else if (row == from_row + 1 && column == 0) {
        other = newline_returns_ ? "\n" : "\r\n";
    }
    return !other.empty() && other.size() < best.size() ? other : best;
}

void Painter::move_to(std::string& out, Position target) {
    out += move_sequence(target);
    cursor_ = Position{std::min(target.column, visible_columns() - 1), target.row};
}

void Painter::put_cell(std::string& out, const Screen& screen, Position at) {
    const Cell& cell = screen.cell(at.column, at.row);
    const bool wide =
        at.column + 1 < kColumns && screen.cell(at.column + 1, at.row).glyph == kWideTail;
    set_colours(out, cell.attribute, cell.blank());
    const bool fits = !wide || at.column + 1 < visible_columns();
    render(out, fits ? cell : Cell{U' ', 0, cell.attribute});
    Cell& shown = shadow_.at(at.column, at.row);
    // Writing over either half of a wide character erases all of it.
    if (shown.glyph != kWideTail && at.column + 1 < kColumns &&
        shadow_.at(at.column + 1, at.row).glyph == kWideTail)
        shadow_.at(at.column + 1, at.row).glyph = kUnknownGlyph;
    shown = cell;
    if (colours_) shown.attribute = *colours_;
    int width = 1;
    if (wide && fits) {
        shadow_.at(at.column + 1, at.row) = Cell{kWideTail, 0, shown.attribute};
        width = 2;
    }
    if (at.column + width < term_columns_) {
        cursor_ = Position{at.column + width, at.row};
    } else {
        cursor_.reset();  // a terminal holds the cursor on the last column until the next glyph
    }
}

// A wide character shows as wanted only with both its halves.
bool Painter::shown_as_wanted(const Screen& screen, int column, int row) const {
    if (!looks_same(screen.cell(column, row), shadow_.at(column, row))) return false;
    return column + 1 >= kColumns || screen.cell(column + 1, row).glyph != kWideTail ||
           shadow_.at(column + 1, row).glyph == kWideTail;
}

// Writing the few unchanged cells before the next change costs less than moving over
// them, where they are drawn in the colours already set.
bool Painter::fill_gap(std::string& out, const Screen& screen, Position target) {
    if (!cursor_ || cursor_->row != target.row || !colours_) return false;
    const int from = cursor_->column;
    if (target.column <= from || target.column - from > kLongestGap) return false;
    std::string cells;
    for (int column = from; column < target.column; ++column) {
        Cell as_drawn = screen.cell(column, target.row);
        if (as_drawn.glyph == kWideTail || as_drawn.mark != 0) return false;
        as_drawn.attribute = *colours_;
        if (!looks_same(as_drawn, screen.cell(column, target.row))) return false;
        render(cells, as_drawn);
    }
    if (cells.size() >= move_sequence(target).size()) return false;
    out += cells;
    cursor_ = target;
    return true;
}

bool Painter::erase_rest_of_row(std::string& out, const Screen& screen, int column, int row) {
    const int end = visible_columns();
    const Cell& first = screen.cell(column, row);
    if (end - column < 4) return false;
    for (int c = column; c < end; ++c) {
        const Cell& cell = screen.cell(c, row);
        if (!cell.blank() || background_of(cell.attribute) != background_of(first.attribute))
            return false;
    }
    move_to(out, {column, row});
    set_colours(out, first.attribute, true);
    // Erasing to the line's end would reach past the screen on a wider terminal.
    out +=
        term_columns_ <= kColumns ? std::string(escape::kEraseToLineEnd) : csi(end - column, 'X');
    for (int c = column; c < end; ++c) {
        shadow_.at(c, row) = Cell{U' ', 0, colours_.value_or(first.attribute), false};
    }
    return true;
}

void Painter::paint_row(std::string& out, const Screen& screen, int row) {
    for (int column = 0; column < visible_columns(); ++column) {
        const Cell& wanted = screen.cell(column, row);
        if (wanted.glyph == kWideTail || shown_as_wanted(screen, column, row)) continue;
        if (wanted.blank() && erase_rest_of_row(out, screen, column, row)) return;
        if (!fill_gap(out, screen, {column, row})) move_to(out, {column, row});
        put_cell(out, screen, {column, row});
    }
}

// The screen shows from its top as far as the cursor's row lets it, so what stands above
// the cursor (the farewell line above all) is in sight whenever it can be.
void Painter::follow_cursor(const Screen& screen) {
    const int rows = visible_rows();
    const int top = std::clamp(screen.cursor().row - rows + 1, 0, kRows - rows);
    if (top != top_) {
        top_ = top;
        known_ = false;
    }
}

void Painter::start_full_repaint(std::string& out, const Screen& screen) {
    cursor_.reset();
    colours_.reset();
    if (fits()) {
        // Erasing the display fills exactly the cells shown, in the background set.
        set_colours(out, screen.cell(visible_columns() - 1, top_ + visible_rows() - 1).attribute,
                    true);
        out += escape::kEraseDisplay;
        shadow_.fill(Cell{U' ', 0, colours_.value_or(kStartAttribute), false});
    } else {
        // On a larger terminal the area beyond the screen goes back to the default colours.
        if (profile_.colours != Colours::none) out += escape::kResetColours;
        out += escape::kHome;
        out += escape::kEraseDisplay;
        cursor_ = Position{0, top_};
        shadow_.fill(Cell{kUnknownGlyph, 0, kStartAttribute, false});
    }
    known_ = true;
}

bool Painter::erase_all_if_cheaper(std::string& out, const Screen& screen) {
    if (!fits()) return false;
    const Cell& corner = screen.cell(visible_columns() - 1, top_ + visible_rows() - 1);
    int to_blank = 0;
    for (int row = top_; row < top_ + visible_rows(); ++row) {
        for (int column = 0; column < visible_columns(); ++column) {
            const Cell& wanted = screen.cell(column, row);
            if (wanted.blank() && !looks_same(wanted, shadow_.at(column, row)) &&
                background_of(wanted.attribute) == background_of(corner.attribute))
                ++to_blank;
        }
    }
    if (to_blank * 2 < visible_columns() * visible_rows()) return false;
    set_colours(out, corner.attribute, true);
    out += escape::kEraseDisplay;
    shadow_.fill(Cell{U' ', 0, colours_.value_or(corner.attribute), false});
    return true;
}

std::string Painter::update(const Screen& screen) {
    if (!profile_.escapes) return update_plain(screen);
    std::string out;
    follow_cursor(screen);
    if (!known_) {
        start_full_repaint(out, screen);
    } else {
        erase_all_if_cheaper(out, screen);
    }
    for (int row = top_; row < top_ + visible_rows(); ++row)
        paint_row(out, screen, row);
    if (!fill_gap(out, screen, screen.cursor())) move_to(out, screen.cursor());
    return out;
}

std::string Painter::farewell() const {
    if (!profile_.escapes) return line_dirty_ ? "\r\n" : "";
    std::string out(profile_.colours == Colours::none ? "" : escape::kResetColours);
    int last = top_ - 1;
    for (int row = top_; row < top_ + visible_rows(); ++row) {
        for (int column = 0; column < visible_columns(); ++column) {
            const char32_t g = shadow_.at(column, row).glyph;
            if (g != U' ' && g != kUnknownGlyph) last = row;
        }
    }
    const int below = last + 1;
    if (below - top_ < term_rows_) return out + move_sequence({0, below});
    // The last row holds text: the row below it comes by scrolling.
    return out + move_sequence({0, last}) + "\r\n";
}

std::string Painter::update_plain(const Screen& screen) {
    std::string out;
    if (!known_) {
        if (line_dirty_) out += "\r\n";
        line_dirty_ = false;
        shadow_.fill(Cell{});
        cursor_ = Position{0, 0};
        known_ = true;
    }
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const Cell& wanted = screen.cell(column, row);
            Cell& shown = shadow_.at(column, row);
            if (wanted.glyph == shown.glyph && wanted.mark == shown.mark) continue;
            shown = wanted;
            if (wanted.blank()) continue;  // plain text cannot erase
            move_plain(out, {column, row});
            render(out, wanted);
            cursor_->column = std::min(column + 1, kColumns - 1);
            line_dirty_ = true;
        }
    }
    move_plain(out, screen.cursor());
    return out;
}

// Plain text moves only forward: down by new lines, right by writing what the row holds.
// A move back starts a new line, which stands for the row.
void Painter::move_plain(std::string& out, Position target) {
    Position& at = *cursor_;
    if (target.row < at.row || (target.row == at.row && target.column < at.column)) {
        if (line_dirty_) out += "\r\n";
        at = Position{0, target.row};
        line_dirty_ = false;
    }
    if (at.row < target.row) {
        for (; at.row < target.row; ++at.row)
            out += "\r\n";
        at.column = 0;
        line_dirty_ = false;
    }
    for (; at.column < target.column; ++at.column) {
        render(out, shadow_.at(at.column, at.row));
        line_dirty_ = true;
    }
}

}  // namespace console
