#include "paint_plan.hpp"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "escape_emitter.hpp"
#include "escapes.hpp"

namespace console {
namespace {

constexpr int kLongestGap = 4;  // beyond it a cursor move is never longer than the cells
// Enough for a question step without a second allocation; a whole screen takes more.
constexpr std::size_t kStepsAtFirst = 128;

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

std::size_t absolute_move_size(int row, int column) {
    if (row == 0 && column == 0) return 3;
    if (column == 0) return 3 + digits(row + 1);
    return 4 + digits(row + 1) + digits(column + 1);
}

struct AlongWay {
    ColumnWay way = ColumnWay::stay;
    std::size_t size = 0;
};

AlongWay along_row(int from, int to) {
    if (from == to) return {};
    AlongWay best{ColumnWay::to_column, csi_size(to + 1)};
    auto consider = [&best](ColumnWay way, std::size_t size) {
        if (size < best.size) best = {way, size};
    };
    if (to == 0) consider(ColumnWay::ret, 1);
    if (to != 0) consider(ColumnWay::ret_forward, 1 + csi_size(to));
    if (to > from) {
        consider(ColumnWay::forward, csi_size(to - from));
    } else {
        consider(ColumnWay::back, csi_size(from - to));
        consider(ColumnWay::backspaces, static_cast<std::size_t>(from - to));
    }
    return best;
}

template <typename Word>
Word word_at(const Cell& cell, std::size_t offset) {
    Word word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&cell) + offset, sizeof word);
    return word;
}

// Whether two cells are the same in every part. Most cells looked at are, so they are
// compared as two words: the glyph with the first marks, the last marks with the
// attribute and the typed flag. Neither word holds padding.
static_assert(sizeof(Cell) == 16 && std::has_unique_object_representations_v<Cell>);
bool alike(const Cell& a, const Cell& b) {
    return word_at<std::uint64_t>(a, 0) == word_at<std::uint64_t>(b, 0) &&
           word_at<std::uint64_t>(a, 8) == word_at<std::uint64_t>(b, 8);
}

CursorMove absolute_move(Position to) {
    CursorMove move{to};
    move.by_row = RowWay::absolute;
    move.size = absolute_move_size(to.row, to.column);
    return move;
}

// One plan in the making, in `plan`, whose steps and rows are cleared but keep their
// room: the pen and the cells of the rows painted so far, as the terminal will show them
// once the steps before are sent.
class Planning {
  public:
    Planning(const Shadow& shown, const Screen& wanted, const Viewport& view, Plan& plan)
        : shown_(shown),
          wanted_(wanted),
          view_(view),
          first_column_(view.left),
          end_column_(view.end_column()),
          emitter_(view),
          plan_(plan) {
        plan_.steps.clear();
        plan_.cost = 0;
        plan_.shown.fill.reset();
        plan_.shown.rows.clear();
        plan_.shown.pen = shown.pen();
        plan_.steps.reserve(kStepsAtFirst);
        plan_.shown.rows.reserve(static_cast<std::size_t>(view.visible_rows()));
    }

    std::size_t cost() const { return plan_.cost; }

    // Nothing on the terminal is known: the display is erased, where it can be in the
    // colours of the screen, and then every row painted.
    void start_afresh() {
        pen().cursor.reset();
        pen().colours.reset();
        if (view_.fits()) {
            erase_display();
        } else {
            // On a larger terminal the area beyond the screen goes back to the default
            // colours.
            if (view_.profile.colours != Colours::none) add(ResetColours{});
            add(absolute_move({0, 0}));
            add(EraseDisplay{});
            pen().cursor = Position{0, view_.top};
            plan_.shown.fill = Cell{kUnknownGlyph, 0, kStartAttribute, false};
        }
    }

    // Erasing the display fills exactly the cells shown, in the background set: the one
    // the screen was last cleared in, as its bottom right cell shows it.
    void erase_display() {
        if (!erase_draws(background_of(bottom_right().attribute))) {
            // Erased in the terminal's own colours, which no cell of the screen has: every
            // cell is painted after it.
            add(ResetColours{});
            pen().colours.reset();
            add(EraseDisplay{});
            plan_.shown.fill = Cell{kUnknownGlyph, 0, kStartAttribute, false};
            return;
        }
        set_colours_to_erase(bottom_right().attribute);
        add(EraseDisplay{});
        plan_.shown.fill = Cell{U' ', 0, pen().colours.value_or(kStartAttribute), false};
    }

    void paint_changed_rows() {
        for (int row = first_row(); row < end_row(); ++row) {
            if (!shown_.painted_from(row, wanted_.row_stamp(row))) paint_row(row);
        }
    }

    void paint_every_row() {
        for (int row = first_row(); row < end_row(); ++row)
            paint_row(row);
    }

    // Where the cursor stands beyond the columns shown, on the nearest one.
    void place_cursor() {
        const Position at{shown_column(wanted_.cursor().column), wanted_.cursor().row};
        if (!fill_gap(at)) move_to(at);
    }

    // Less than any erase of the display and painting afresh can cost: the erase, and the
    // text of the rows shown once this plan is sent, which is the screen's own.
    std::size_t text_after_erase() const {
        std::size_t least = escape::kEraseDisplay.size();
        for (int row = first_row(); row < end_row(); ++row) {
            const PaintedRow* painted = find_row(row);
            least += static_cast<std::size_t>(painted ? painted->text : shown_.text_cells(row));
        }
        return least;
    }

    void forget_pen() {
        pen().cursor.reset();
        pen().colours.reset();
    }

    void say_farewell() {
        if (view_.profile.colours != Colours::none) add(ResetColours{});
        int last = first_row() - 1;
        for (int row = first_row(); row < end_row(); ++row) {
            if (shown_.text_cells(row) > 0) last = row;
        }
        const int below = last + 1;
        if (below - view_.top < view_.rows) {
            move_to({0, below});
            return;
        }
        // The last row holds text: the row below it comes by scrolling.
        move_to({0, last});
        add(NewLine{});
    }

  private:
    Pen& pen() { return plan_.shown.pen; }
    const Pen& pen() const { return plan_.shown.pen; }
    int first_row() const { return view_.top; }
    int end_row() const { return view_.top + view_.visible_rows(); }
    const Cell& bottom_right() const { return wanted_.cell(end_column_ - 1, end_row() - 1); }
    int shown_column(int column) const {
        return std::clamp(column, first_column_, end_column_ - 1);
    }
    int terminal_column(int column) const { return view_.terminal_column(column); }

    // Whether an erase leaves cells of this background: on a terminal that erases in its
    // own background, only where that is the one wanted.
    bool erase_draws(int background) const {
        return view_.profile.erases_in_colour || view_.profile.colours == Colours::none ||
               (background == 0 && view_.black_is_terminal_background);
    }

    void add(const Step& step, std::size_t size) {
        plan_.steps.push_back(step);
        plan_.cost += size;
    }
    void add(const Step& step) { add(step, emitter_.sent_size(step)); }

    const PaintedRow* find_row(int row) const {
        for (const PaintedRow& painted : plan_.shown.rows) {
            if (painted.row == row) return &painted;
        }
        return nullptr;
    }

    // The row as the plan leaves it so far, taken from the shadow (or the erased
    // display) when the plan first paints in it.
    PaintedRow& row_cells(int row) {
        auto& rows = plan_.shown.rows;
        if (!rows.empty() && rows.back().row == row) return rows.back();
        for (PaintedRow& painted : rows) {
            if (painted.row == row) return painted;
        }
        if (const std::optional<Cell>& fill = plan_.shown.fill) {
            CellRow filled;
            filled.fill(*fill);
            return rows.emplace_back(row, filled, holds_text(*fill) ? kColumns : 0);
        }
        return rows.emplace_back(row, shown_.row(row), shown_.text_cells(row));
    }

    // While a row is painted: its cells as the plan leaves them so far.
    const Cell& shown(int column) const { return row_->cells[static_cast<std::size_t>(column)]; }
    void show(int column, const Cell& cell) { row_->show(column, cell); }
    const Cell& wanted(int column) const {
        return column == first_column_ ? first_wanted_ : wanted_.cell(column, row_index_);
    }
    // The right half of a wide glyph in the first column shown has its left half beyond
    // the terminal's edge: a blank stands there.
    Cell first_cell_shown(int row) const {
        const Cell& cell = wanted_.cell(first_column_, row);
        return cell.glyph == kWideTail ? Cell{U' ', 0, cell.attribute} : cell;
    }

    bool looks_same(const Cell& wanted, const Cell& shown) const {
        if (wanted.glyph != shown.glyph || wanted.marks != shown.marks) return false;
        if (view_.profile.charset == Charset::ascii && wanted.glyph >= 0x80 &&
            wanted.typed != shown.typed)
            return false;
        if (view_.profile.colours == Colours::none) return true;
        if (background_of(wanted.attribute) != background_of(shown.attribute)) return false;
        // A blank shows its background alone.
        return wanted.blank() ||
               (foreground_of(wanted.attribute) == foreground_of(shown.attribute) &&
                blinks(wanted.attribute) == blinks(shown.attribute));
    }

    // Whether the terminal's background for `shown` is the one `wanted` needs: black is
    // the terminal's own background once it is left to the terminal.
    bool background_shown(std::uint8_t shown, std::uint8_t wanted) const {
        if (background_of(shown) != background_of(wanted)) return false;
        return background_of(wanted) != 0 ||
               pen().black_sent_as_default == view_.black_is_terminal_background;
    }

    void set_colours(std::uint8_t wanted, bool background_only) {
        if (view_.profile.colours == Colours::none) return;
        const std::optional<std::uint8_t> in_force = pen().colours;
        const bool same_background = in_force && background_shown(*in_force, wanted);
        const bool default_foreground = in_force && pen().foreground_default;
        if (same_background && (background_only || (*in_force == wanted && !default_foreground)))
            return;
        const std::uint8_t target =
            background_only && in_force
                ? static_cast<std::uint8_t>((*in_force & 0x8F) | (wanted & 0x70))
                : wanted;
        add(SetColours{in_force, target, !same_background, default_foreground});
        if (!same_background) pen().black_sent_as_default = view_.black_is_terminal_background;
        if (!background_only || !in_force) pen().foreground_default = false;
        pen().colours = target;
    }

    // Black left to the terminal is erased in the terminal's own colours, foreground too:
    // some terminals draw the shell's cursor in the colours of the last cell erased.
    void set_colours_to_erase(std::uint8_t wanted) {
        if (!view_.black_is_terminal_background || background_of(wanted) != 0 ||
            view_.profile.colours == Colours::none) {
            set_colours(wanted, true);
            return;
        }
        Pen& now = pen();
        if (now.colours && now.foreground_default && now.black_sent_as_default &&
            !blinks(*now.colours))
            return;
        add(ResetColours{});
        now.colours = kStartAttribute;
        now.foreground_default = true;
        now.black_sent_as_default = true;
    }

    // In the terminal's rows, the column kept on it.
    CursorMove move_sequence(Position target) const {
        const Position to{terminal_column(target.column), target.row - view_.top};
        if (!pen().cursor) return absolute_move(to);
        // The cursor may stand past the last column, where a glyph there leaves it.
        return shortest_move({pen().cursor->column - first_column_, pen().cursor->row - view_.top},
                             to, view_.newline_returns);
    }

    void move_to(Position target) {
        const CursorMove move = move_sequence(target);
        if (move.size > 0) add(move, move.size);
        pen().cursor = Position{shown_column(target.column), target.row};
    }

    // Writing the few unchanged cells before the next change costs less than moving over
    // them, where they are drawn in the colours already set.
    bool fill_gap(Position target) {
        const Pen& now = pen();
        if (!now.cursor || now.cursor->row != target.row || !now.colours) return false;
        const int from = now.cursor->column;
        if (target.column <= from || target.column - from > kLongestGap) return false;
        // A glyph in the last column leaves the cursor there, its next move not where the
        // terminal would take it.
        if (target.column > end_column_ - 1) return false;
        std::array<WriteCell, kLongestGap> cells;
        std::array<std::size_t, kLongestGap> sizes{};
        std::size_t total = 0;
        for (int column = from; column < target.column; ++column) {
            const Cell& wanted = wanted_.cell(column, target.row);
            Cell as_drawn = wanted;
            if (as_drawn.glyph == kWideTail || !as_drawn.marks.empty()) return false;
            as_drawn.attribute = *now.colours;
            if (now.foreground_default && !wanted.blank()) return false;
            if (!looks_same(as_drawn, wanted) || !background_shown(*now.colours, wanted.attribute))
                return false;
            const auto k = static_cast<std::size_t>(column - from);
            cells[k] = WriteCell{as_drawn};
            sizes[k] = emitter_.sent_size(cells[k]);
            total += sizes[k];
        }
        if (total >= move_sequence(target).size) return false;
        PaintedRow& row = row_cells(target.row);
        for (int column = from; column < target.column; ++column) {
            const auto k = static_cast<std::size_t>(column - from);
            add(cells[k], sizes[k]);
            row.show(column, cells[k].cell);
        }
        pen().cursor = target;
        return true;
    }

    // Most cells painted: an ASCII glyph in the colours already set, nothing two columns
    // wide beside it, the cursor moving on within the row. The general way below gives
    // the same.
    bool put_plain_cell(int column) {
        const Cell& cell = wanted(column);
        if (cell.glyph < 0x20 || cell.glyph >= 0x7F || !cell.marks.empty() || !pen().colours ||
            *pen().colours != cell.attribute || pen().foreground_default ||
            column + 1 >= kColumns || column + 1 >= end_column_ ||
            wanted(column + 1).glyph == kWideTail || shown(column + 1).glyph == kWideTail)
            return false;
        add(WriteCell{cell}, 1);
        show(column, cell);
        pen().cursor = Position{column + 1, row_index_};
        return true;
    }

    void put_cell(int column) {
        if (put_plain_cell(column)) return;
        const Cell& cell = wanted(column);
        const bool wide = column + 1 < kColumns && wanted(column + 1).glyph == kWideTail;
        set_colours(cell.attribute, cell.blank());
        const bool fits = !wide || column + 1 < end_column_;
        add(WriteCell{fits ? cell : Cell{U' ', 0, cell.attribute}});
        // Writing over either half of a wide character erases all of it.
        if (shown(column).glyph != kWideTail && column + 1 < kColumns &&
            shown(column + 1).glyph == kWideTail)
            show(column + 1, Cell{kUnknownGlyph, 0, kStartAttribute});
        // A wide glyph cut by the terminal's edge is the blank written for it, as the
        // farewell paints it again.
        Cell drawn = fits ? cell : Cell{U' ', 0, cell.attribute};
        if (pen().colours) drawn.attribute = *pen().colours;
        show(column, drawn);
        int width = 1;
        if (wide && fits) {
            show(column + 1, Cell{kWideTail, 0, drawn.attribute});
            width = 2;
        }
        if (column + width - first_column_ < view_.columns) {
            pen().cursor = Position{column + width, row_index_};
        } else {
            pen().cursor.reset();  // a terminal holds the cursor on the last column until
                                   // the next glyph
        }
    }

    // A wide character shows as wanted only with both its halves.
    bool shown_as_wanted(int column) const {
        if (!looks_same(wanted(column), shown(column))) return false;
        return column + 1 >= kColumns || wanted(column + 1).glyph != kWideTail ||
               shown(column + 1).glyph == kWideTail;
    }

    // The first cell of the row from `column` on that does not show as wanted, or -1.
    int next_to_paint(int column) const {
        for (; column < end_column_; ++column) {
            if (wanted(column).glyph != kWideTail && !shown_as_wanted(column)) return column;
        }
        return -1;
    }

    // Blanks that are to change, from `column` on: erased in one sequence (to the end of
    // the row, or so many cells) where that, with the move past them, costs less than
    // writing them. Returns the column to go on from, or -1 when writing them is cheaper.
    int erase_run(int column) {
        const int end = end_column_;
        const int background = background_of(wanted(column).attribute);
        if (!erase_draws(background)) return -1;
        int run = column;
        int last = column;
        for (; run < end; ++run) {
            const Cell& c = wanted(run);
            if (!c.blank() || background_of(c.attribute) != background) break;
            if (!shown_as_wanted(run)) last = run;
        }
        const int span = last + 1 - column;
        // Three blanks or fewer cost no more written than any erase and the move past it.
        if (span <= 3) return -1;
        // Erasing to the line's end would reach past the screen on a wider terminal.
        const bool to_row_end = run == end && view_.columns <= kColumns;
        const Step erase = to_row_end ? Step{EraseToLineEnd{}} : Step{EraseCells{span}};
        const std::size_t erase_size = emitter_.sent_size(erase);
        std::size_t by_writing = static_cast<std::size_t>(span);
        std::size_t by_erasing = erase_size;
        const int next = next_to_paint(to_row_end ? end : last + 1);
        if (next >= 0) {
            const int terminal_row = row_index_ - view_.top;
            const bool returns = view_.newline_returns;
            by_writing += shortest_move({last + 1 - first_column_, terminal_row},
                                        {terminal_column(next), terminal_row}, returns)
                              .size;
            by_erasing += shortest_move({terminal_column(column), terminal_row},
                                        {terminal_column(next), terminal_row}, returns)
                              .size;
        }
        if (by_erasing >= by_writing) return -1;
        if (!fill_gap({column, row_index_})) move_to({column, row_index_});
        set_colours_to_erase(wanted(column).attribute);
        add(erase, erase_size);
        const int erased_end = to_row_end ? end : last + 1;
        // A wide character half erased is erased whole.
        if (erased_end < kColumns && shown(erased_end).glyph == kWideTail)
            show(erased_end, Cell{kUnknownGlyph, 0, kStartAttribute});
        const std::uint8_t attribute = pen().colours.value_or(wanted(column).attribute);
        for (int c = column; c < erased_end; ++c)
            show(c, Cell{U' ', 0, attribute, false});
        return erased_end;
    }

    // The first cell from `column` on that may not show as wanted. Cells alike in every
    // part show alike, and so does a wide character when both its halves are: only the
    // first cell that differs, and the one before it, whose right half may be that cell,
    // need a closer look.
    int next_to_look_at(const CellRow& shown, int column) const {
        const Cell* wanted_row = &wanted_.cell(0, row_index_);
        int unlike = column;
        while (unlike < kColumns && alike(wanted_row[unlike], shown[unlike]))
            ++unlike;
        if (unlike == kColumns) return kColumns;
        return std::max(column, unlike - 1);
    }

    // A row the plan has not painted in and that shows as wanted is left out of the
    // plan: nothing of it is copied.
    bool shows_as_wanted_untouched(int row) const {
        return !plan_.shown.fill && !find_row(row) &&
               next_to_look_at(shown_.row(row), first_column_) >= end_column_;
    }

    void paint_row(int row) {
        row_index_ = row;
        first_wanted_ = first_cell_shown(row);
        if (shows_as_wanted_untouched(row)) return;
        row_ = &row_cells(row);
        for (int column = next_to_look_at(row_->cells, first_column_); column < end_column_;
             column = next_to_look_at(row_->cells, column + 1)) {
            const Cell& cell = wanted(column);
            if (cell.glyph == kWideTail || shown_as_wanted(column)) continue;
            if (cell.blank()) {
                const int resume = erase_run(column);
                if (resume >= 0) {
                    column = resume - 1;
                    continue;
                }
            }
            const Position at{column, row};
            if (pen().cursor != at && !fill_gap(at)) move_to(at);
            put_cell(column);
        }
    }

    const Shadow& shown_;
    const Screen& wanted_;
    const Viewport& view_;
    // The screen's columns the terminal shows: as many as it has, from the viewport's left.
    const int first_column_;
    const int end_column_;
    EscapeEmitter emitter_;
    Plan& plan_;
    PaintedRow* row_ = nullptr;  // the row being painted
    int row_index_ = 0;
    Cell first_wanted_;  // the row's first cell shown, as the terminal can show it
};

}  // namespace

// The shortest way between two places of the terminal: straight there, up or down in the
// column and then along the row, or to the start of the row and then along it. Lengths
// are as the terminal gets them.
CursorMove shortest_move(Position from, Position to, bool newline_returns) {
    if (from == to) return CursorMove{to};
    CursorMove best = absolute_move(to);
    const int rows = std::abs(to.row - from.row);
    auto consider = [&](RowWay way, std::size_t size, int column) {
        const AlongWay along = along_row(column, to.column);
        if (size + along.size < best.size)
            best = {to, way, rows, along.way, column, size + along.size};
    };
    const bool down = to.row > from.row;
    // A line feed reaches the terminal as CR LF where the tty adds the CR.
    const std::size_t feed = newline_returns ? 2 : 1;
    if (rows == 0) {
        consider(RowWay::none, 0, from.column);
    } else {
        consider(down ? RowWay::down : RowWay::up, csi_size(rows), from.column);
        consider(RowWay::to_row, csi_size(to.row + 1), from.column);
        consider(down ? RowWay::starts_down : RowWay::starts_up, csi_size(rows), 0);
        if (down && newline_returns) consider(RowWay::feeds, feed * rows, 0);
        if (down && !newline_returns) {
            consider(RowWay::feeds, feed * rows, from.column);
            consider(RowWay::return_feeds, 1 + feed * rows, 0);
        }
    }
    return best;
}

// At least what painting the screen afresh after an erase costs: the erase, and a byte
// for every cell the erase does not draw.
std::size_t PaintPlanner::least_after_erase(const Screen& wanted, const Viewport& view) const {
    const int bottom = view.top + view.visible_rows() - 1;
    const int background = background_of(wanted.cell(view.end_column() - 1, bottom).attribute);
    std::size_t least = escape::kEraseDisplay.size();
    for (int row = view.top; row <= bottom; ++row) {
        Ink& ink = ink_[static_cast<std::size_t>(row)];
        if (ink.stamp != wanted.row_stamp(row) || ink.background != background ||
            ink.left != view.left || ink.end != view.end_column()) {
            ink = Ink{wanted.row_stamp(row), background, view.left, view.end_column(), 0};
            for (int column = view.left; column < view.end_column(); ++column) {
                const Cell& c = wanted.cell(column, row);
                if (c.glyph != kWideTail &&
                    (!c.blank() || background_of(c.attribute) != background))
                    ++ink.cells;
            }
        }
        least += static_cast<std::size_t>(ink.cells);
    }
    return least;
}

Plan PaintPlanner::update(const Shadow& shown, const Screen& wanted, const Viewport& view) const {
    Plan plan;
    update(shown, wanted, view, plan);
    return plan;
}

void PaintPlanner::update(const Shadow& shown, const Screen& wanted, const Viewport& view,
                          Plan& plan) const {
    if (!shown.known()) {
        Planning afresh(shown, wanted, view, plan);
        afresh.start_afresh();
        afresh.paint_every_row();
        afresh.place_cursor();
        return;
    }
    // The changed rows painted where they are, or the screen erased and painted afresh,
    // whichever takes fewer bytes; the second is worked out only where it may.
    Planning in_place(shown, wanted, view, plan);
    in_place.paint_changed_rows();
    if (view.fits() && in_place.cost() > in_place.text_after_erase() &&
        in_place.cost() > least_after_erase(wanted, view)) {
        Plan after_erase;
        Planning erased(shown, wanted, view, after_erase);
        erased.erase_display();
        erased.paint_every_row();
        if (erased.cost() < in_place.cost()) {
            erased.place_cursor();
            std::swap(plan, after_erase);
            return;
        }
    }
    in_place.place_cursor();
}

Plan PaintPlanner::farewell(const Shadow& shown, const Viewport& view, bool cursor_known) const {
    const Screen nothing_wanted;
    Plan plan;
    Planning farewell(shown, nothing_wanted, view, plan);
    if (!cursor_known) farewell.forget_pen();
    farewell.say_farewell();
    return plan;
}

}  // namespace console
