#include "painter.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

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

// Every black cell shown so far is drawn in the terminal's black, not its own background:
// those are drawn again, the rest stays.
void Painter::leave_black_to_the_terminal() {
    black_is_terminal_background_ = true;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (background_of(shadow_.at(column, row).attribute) == 0)
                show(column, row, Cell{kUnknownGlyph, 0, shadow_.at(column, row).attribute});
        }
        painted_[static_cast<std::size_t>(row)].reset();
    }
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

// Whether the terminal's background for `shown` is the one `wanted` needs: black is the
// terminal's own background once it is left to the terminal.
bool Painter::background_shown(std::uint8_t shown, std::uint8_t wanted) const {
    if (background_of(shown) != background_of(wanted)) return false;
    return background_of(wanted) != 0 || black_sent_as_default_ == black_is_terminal_background_;
}

void Painter::set_colours(std::string& out, std::uint8_t wanted, bool background_only) {
    if (profile_.colours == Colours::none) return;
    const bool same_background = colours_ && background_shown(*colours_, wanted);
    if (same_background && (background_only || *colours_ == wanted)) return;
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
    if (!same_background) {
        add(background_code(background_of(target)));
        black_sent_as_default_ = black_is_terminal_background_;
    }
    if (colours_ ? blinks(*colours_) != blinks(target) : blinks(target))
        add(blinks(target) ? "5" : "25");
    out += escape::kCsi;
    out += codes;
    out += 'm';
    colours_ = target;
}

// Bytes as the terminal gets them: an LF gets its CR from the tty.
std::size_t Painter::sent_size(const std::string& bytes) const {
    if (!newline_returns_) return bytes.size();
    return bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

namespace {

std::size_t digits(int n) {
    std::size_t d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

// The length of CSI n final, n left out where it is 1.
std::size_t csi_size(int n) {
    return 3 + (n == 1 ? 0 : digits(n));
}

std::string absolute_move(int row, int column) {
    std::string out(escape::kCsi);
    if (row != 0 || column != 0) out += std::to_string(row + 1);
    if (column != 0) {
        out += ';';
        out += std::to_string(column + 1);
    }
    out += 'H';
    return out;
}

std::size_t absolute_move_size(int row, int column) {
    if (row == 0 && column == 0) return 3;
    if (column == 0) return 3 + digits(row + 1);
    return 4 + digits(row + 1) + digits(column + 1);
}

// Ways along a row: a return, forward or back by so many columns (back by backspaces
// too), or straight to the column.
enum class Along { stay, ret, forward, back, backspaces, to_column, ret_forward };

struct AlongWay {
    Along way = Along::stay;
    std::size_t size = 0;
};

AlongWay along_row(int from, int to) {
    if (from == to) return {};
    AlongWay best{Along::to_column, csi_size(to + 1)};
    auto consider = [&best](Along way, std::size_t size) {
        if (size < best.size) best = {way, size};
    };
    if (to == 0) consider(Along::ret, 1);
    if (to != 0) consider(Along::ret_forward, 1 + csi_size(to));
    if (to > from) {
        consider(Along::forward, csi_size(to - from));
    } else {
        consider(Along::back, csi_size(from - to));
        consider(Along::backspaces, static_cast<std::size_t>(from - to));
    }
    return best;
}

void append_along(std::string& out, Along way, int from, int to) {
    switch (way) {
        case Along::stay:
            break;
        case Along::ret:
            out += '\r';
            break;
        case Along::forward:
            out += csi(to - from, 'C');
            break;
        case Along::back:
            out += csi(from - to, 'D');
            break;
        case Along::backspaces:
            out.append(static_cast<std::size_t>(from - to), '\b');
            break;
        case Along::to_column:
            out += csi(to + 1, 'G');
            break;
        case Along::ret_forward:
            out += '\r';
            out += csi(to, 'C');
            break;
    }
}

// Ways to another row: up or down so many rows, or to the row, keeping the column; to
// the start of a row so many rows down or up; line feeds.
enum class ToRow {
    absolute,
    up,
    down,
    to_row,
    starts_down,
    starts_up,
    feeds,
    return_feeds,
    feeds_in_column
};

}  // namespace

// The shortest way between two places of the terminal: straight there, up or down in the
// column and then along the row, or to the start of the row and then along it. Lengths
// are as the terminal gets them; only the shortest way is spelt out.
std::string Painter::move_from(Position from, Position to) const {
    if (from == to) return {};
    ToRow best_row = ToRow::absolute;
    AlongWay best_along;
    int along_from = 0;
    std::size_t best = absolute_move_size(to.row, to.column);
    auto consider = [&](ToRow way, std::size_t size, int column) {
        const AlongWay along = along_row(column, to.column);
        if (size + along.size < best) {
            best = size + along.size;
            best_row = way;
            best_along = along;
            along_from = column;
        }
    };
    const int rows = std::abs(to.row - from.row);
    const bool down = to.row > from.row;
    // A line feed reaches the terminal as CR LF where the tty adds the CR.
    const std::size_t feed = newline_returns_ ? 2 : 1;
    if (rows == 0) {
        consider(ToRow::feeds, 0, from.column);  // stays on the row
    } else {
        consider(down ? ToRow::down : ToRow::up, csi_size(rows), from.column);
        consider(ToRow::to_row, csi_size(to.row + 1), from.column);
        consider(down ? ToRow::starts_down : ToRow::starts_up, csi_size(rows), 0);
        if (down && newline_returns_) consider(ToRow::feeds, feed * rows, 0);
        if (down && !newline_returns_) {
            consider(ToRow::feeds_in_column, feed * rows, from.column);
            consider(ToRow::return_feeds, 1 + feed * rows, 0);
        }
    }
    if (best_row == ToRow::absolute) return absolute_move(to.row, to.column);
    std::string out;
    switch (best_row) {
        case ToRow::absolute:
            break;
        case ToRow::up:
            out = csi(rows, 'A');
            break;
        case ToRow::down:
            out = csi(rows, 'B');
            break;
        case ToRow::to_row:
            out = csi(to.row + 1, 'd');
            break;
        case ToRow::starts_down:
            out = csi(rows, 'E');
            break;
        case ToRow::starts_up:
            out = csi(rows, 'F');
            break;
        case ToRow::return_feeds:
            out = "\r";
            [[fallthrough]];
        case ToRow::feeds:
        case ToRow::feeds_in_column:
            out.append(static_cast<std::size_t>(rows), '\n');
            break;
    }
    append_along(out, best_along.way, along_from, to.column);
    return out;
}

std::string Painter::move_sequence(Position target) const {
    const Position to{std::min(target.column, visible_columns() - 1), target.row - top_};
    if (!cursor_) return absolute_move(to.row, to.column);
    return move_from({cursor_->column, cursor_->row - top_}, to);
}

void Painter::move_to(std::string& out, Position target) {
    out += move_sequence(target);
    cursor_ = Position{std::min(target.column, visible_columns() - 1), target.row};
}

void Painter::show(int column, int row, const Cell& cell) {
    auto holds_text = [](const Cell& c) { return c.glyph != kUnknownGlyph && !c.blank(); };
    Cell& shown = shadow_.at(column, row);
    shadow_text_[static_cast<std::size_t>(row)] +=
        (holds_text(cell) ? 1 : 0) - (holds_text(shown) ? 1 : 0);
    shown = cell;
}

void Painter::show_all(const Cell& cell) {
    shadow_.fill(cell);
    const bool text = cell.glyph != kUnknownGlyph && !cell.blank();
    shadow_text_.fill(text ? kColumns : 0);
}

// Most cells painted: an ASCII glyph in the colours already set, nothing two columns wide
// beside it, the cursor moving on within the row. The general way below gives the same.
bool Painter::put_plain_cell(std::string& out, const Screen& screen, Position at) {
    const Cell& cell = screen.cell(at.column, at.row);
    if (cell.glyph < 0x20 || cell.glyph >= 0x7F || cell.mark != 0 || !colours_ ||
        *colours_ != cell.attribute || at.column + 1 >= kColumns ||
        at.column + 1 >= term_columns_ || screen.cell(at.column + 1, at.row).glyph == kWideTail ||
        shadow_.at(at.column + 1, at.row).glyph == kWideTail)
        return false;
    out.push_back(static_cast<char>(cell.glyph));
    show(at.column, at.row, cell);
    cursor_ = Position{at.column + 1, at.row};
    return true;
}

void Painter::put_cell(std::string& out, const Screen& screen, Position at) {
    if (put_plain_cell(out, screen, at)) return;
    const Cell& cell = screen.cell(at.column, at.row);
    const bool wide =
        at.column + 1 < kColumns && screen.cell(at.column + 1, at.row).glyph == kWideTail;
    set_colours(out, cell.attribute, cell.blank());
    const bool fits = !wide || at.column + 1 < visible_columns();
    render(out, fits ? cell : Cell{U' ', 0, cell.attribute});
    // Writing over either half of a wide character erases all of it.
    if (shadow_.at(at.column, at.row).glyph != kWideTail && at.column + 1 < kColumns &&
        shadow_.at(at.column + 1, at.row).glyph == kWideTail)
        show(at.column + 1, at.row, Cell{kUnknownGlyph, 0, kStartAttribute});
    Cell shown = cell;
    if (colours_) shown.attribute = *colours_;
    show(at.column, at.row, shown);
    int width = 1;
    if (wide && fits) {
        show(at.column + 1, at.row, Cell{kWideTail, 0, shown.attribute});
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
        const Cell& wanted = screen.cell(column, target.row);
        Cell as_drawn = wanted;
        if (as_drawn.glyph == kWideTail || as_drawn.mark != 0) return false;
        as_drawn.attribute = *colours_;
        if (!looks_same(as_drawn, wanted) || !background_shown(*colours_, wanted.attribute))
            return false;
        render(cells, as_drawn);
    }
    if (cells.size() >= sent_size(move_sequence(target))) return false;
    out += cells;
    for (int column = from; column < target.column; ++column) {
        Cell drawn = screen.cell(column, target.row);
        drawn.attribute = *colours_;
        show(column, target.row, drawn);
    }
    cursor_ = target;
    return true;
}

// The first cell of the row from `column` on that does not show as wanted, or -1.
int Painter::next_to_paint(const Screen& screen, int column, int row) const {
    for (; column < visible_columns(); ++column) {
        if (screen.cell(column, row).glyph != kWideTail && !shown_as_wanted(screen, column, row))
            return column;
    }
    return -1;
}

// Blanks that are to change, from `column` on: erased in one sequence (to the end of the
// row, or so many cells) where that, with the move past them, costs less than writing
// them. Returns the column to go on from, or -1 when writing them is cheaper.
int Painter::erase_run(std::string& out, const Screen& screen, int column, int row) {
    const int end = visible_columns();
    const int background = background_of(screen.cell(column, row).attribute);
    int run = column;
    int last = column;
    for (; run < end; ++run) {
        const Cell& c = screen.cell(run, row);
        if (!c.blank() || background_of(c.attribute) != background) break;
        if (!shown_as_wanted(screen, run, row)) last = run;
    }
    const int span = last + 1 - column;
    // Three blanks or fewer cost no more written than any erase and the move past it.
    if (span <= 3) return -1;
    // Erasing to the line's end would reach past the screen on a wider terminal.
    const bool to_row_end = run == end && term_columns_ <= kColumns;
    const std::string erase = to_row_end ? std::string(escape::kEraseToLineEnd) : csi(span, 'X');
    std::size_t by_writing = static_cast<std::size_t>(span);
    std::size_t by_erasing = erase.size();
    const int next = next_to_paint(screen, to_row_end ? end : last + 1, row);
    if (next >= 0) {
        const int terminal_row = row - top_;
        by_writing += sent_size(move_from({last + 1, terminal_row}, {next, terminal_row}));
        by_erasing += sent_size(move_from({column, terminal_row}, {next, terminal_row}));
    }
    if (by_erasing >= by_writing) return -1;
    if (!fill_gap(out, screen, {column, row})) move_to(out, {column, row});
    set_colours(out, screen.cell(column, row).attribute, true);
    out += erase;
    const int erased_end = to_row_end ? end : last + 1;
    // A wide character half erased is erased whole.
    if (erased_end < kColumns && shadow_.at(erased_end, row).glyph == kWideTail)
        show(erased_end, row, Cell{kUnknownGlyph, 0, kStartAttribute});
    const std::uint8_t attribute = colours_.value_or(screen.cell(column, row).attribute);
    for (int c = column; c < erased_end; ++c)
        show(c, row, Cell{U' ', 0, attribute, false});
    return erased_end;
}

void Painter::paint_row(std::string& out, const Screen& screen, int row) {
    for (int column = 0; column < visible_columns(); ++column) {
        const Cell& wanted = screen.cell(column, row);
        if (wanted.glyph == kWideTail || shown_as_wanted(screen, column, row)) continue;
        if (wanted.blank()) {
            const int resume = erase_run(out, screen, column, row);
            if (resume >= 0) {
                column = resume - 1;
                continue;
            }
        }
        const Position at{column, row};
        if (cursor_ != at && !fill_gap(out, screen, at)) move_to(out, at);
        put_cell(out, screen, at);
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
        show_all(Cell{U' ', 0, colours_.value_or(kStartAttribute), false});
    } else {
        // On a larger terminal the area beyond the screen goes back to the default colours.
        if (profile_.colours != Colours::none) out += escape::kResetColours;
        out += escape::kHome;
        out += escape::kEraseDisplay;
        cursor_ = Position{0, top_};
        show_all(Cell{kUnknownGlyph, 0, kStartAttribute, false});
    }
    known_ = true;
}

// The background an erase of the whole screen would paint: the one the screen was last
// cleared in, as its bottom right cell shows it.
int Painter::erase_background(const Screen& screen) const {
    return background_of(screen.cell(visible_columns() - 1, top_ + visible_rows() - 1).attribute);
}

// At least what painting the screen afresh after an erase costs: the erase, and a byte
// for every cell the erase does not draw.
std::size_t Painter::least_after_erase(const Screen& screen) {
    const int background = erase_background(screen);
    std::size_t least = escape::kEraseDisplay.size();
    for (int row = top_; row < top_ + visible_rows(); ++row) {
        Ink& ink = ink_[static_cast<std::size_t>(row)];
        if (ink.stamp != screen.row_stamp(row) || ink.background != background ||
            ink.columns != visible_columns()) {
            ink = Ink{screen.row_stamp(row), background, visible_columns(), 0};
            for (int column = 0; column < visible_columns(); ++column) {
                const Cell& c = screen.cell(column, row);
                if (c.glyph != kWideTail &&
                    (!c.blank() || background_of(c.attribute) != background))
                    ++ink.cells;
            }
        }
        least += static_cast<std::size_t>(ink.cells);
    }
    return least;
}

// Less still, counted without a look at the screen: the erase and the text the shadow
// holds, which after the changed rows are painted is the screen's own.
std::size_t Painter::text_after_erase() const {
    std::size_t least = escape::kEraseDisplay.size();
    for (int row = top_; row < top_ + visible_rows(); ++row)
        least += static_cast<std::size_t>(shadow_text_[static_cast<std::size_t>(row)]);
    return least;
}

void Painter::erase_all(std::string& out, const Screen& screen) {
    set_colours(out, screen.cell(visible_columns() - 1, top_ + visible_rows() - 1).attribute, true);
    out += escape::kEraseDisplay;
    show_all(Cell{U' ', 0, colours_.value_or(kStartAttribute), false});
}

bool Painter::row_to_paint(const Screen& screen, int row) const {
    const std::optional<std::uint64_t>& painted = painted_[static_cast<std::size_t>(row)];
    return !painted || *painted != screen.row_stamp(row);
}

void Painter::save(Saved& saved, const Screen& screen, bool every_row) const {
    saved.colours = colours_;
    saved.cursor = cursor_;
    saved.black_sent_as_default = black_sent_as_default_;
    saved.text = shadow_text_;
    for (int row = 0; row < kRows; ++row) {
        const bool keep = every_row || row_to_paint(screen, row);
        saved.rows[static_cast<std::size_t>(row)] = keep;
        if (keep) saved.shadow.copy_row(row, shadow_);
    }
}

void Painter::restore(const Saved& saved) {
    colours_ = saved.colours;
    cursor_ = saved.cursor;
    black_sent_as_default_ = saved.black_sent_as_default;
    shadow_text_ = saved.text;
    for (int row = 0; row < kRows; ++row) {
        if (saved.rows[static_cast<std::size_t>(row)]) shadow_.copy_row(row, saved.shadow);
    }
}

void Painter::paint_changed_rows(std::string& out, const Screen& screen) {
    for (int row = top_; row < top_ + visible_rows(); ++row) {
        if (row_to_paint(screen, row)) paint_row(out, screen, row);
    }
}

void Painter::paint_all_rows(std::string& out, const Screen& screen) {
    for (int row = top_; row < top_ + visible_rows(); ++row)
        paint_row(out, screen, row);
}

std::string Painter::update(const Screen& screen) {
    if (!profile_.escapes) return update_plain(screen);
    std::string out;
    follow_cursor(screen);
    if (!known_) {
        start_full_repaint(out, screen);
        paint_all_rows(out, screen);
    } else {
        // The changed rows painted where they are, or the screen erased and painted
        // afresh, whichever takes fewer bytes.
        save(saved_, screen, false);
        paint_changed_rows(out, screen);
        if (fits() && sent_size(out) > text_after_erase() &&
            sent_size(out) > least_after_erase(screen)) {
            restore(saved_);
            save(saved_, screen, true);
            std::string erased;
            erase_all(erased, screen);
            paint_all_rows(erased, screen);
            if (sent_size(erased) < sent_size(out)) {
                out = std::move(erased);
            } else {
                restore(saved_);
                out.clear();
                paint_changed_rows(out, screen);
            }
        }
    }
    if (!fill_gap(out, screen, screen.cursor())) move_to(out, screen.cursor());
    for (int row = top_; row < top_ + visible_rows(); ++row)
        painted_[static_cast<std::size_t>(row)] = screen.row_stamp(row);
    return out;
}

std::string Painter::farewell() const {
    if (!profile_.escapes) return line_dirty_ ? "\r\n" : "";
    std::string out(profile_.colours == Colours::none ? "" : escape::kResetColours);
    int last = top_ - 1;
    for (int row = top_; row < top_ + visible_rows(); ++row) {
        if (shadow_text_[static_cast<std::size_t>(row)] > 0) last = row;
    }
    const int below = last + 1;
    if (below - top_ < term_rows_) return out + move_sequence({0, below});
    // The last row holds text: the row below it comes by scrolling.
    return out + move_sequence({0, last}) + (newline_returns_ ? "\n" : "\r\n");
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
