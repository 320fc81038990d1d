#include "painter.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "escape_emitter.hpp"
#include "escapes.hpp"

namespace console {
namespace {

// A row as the terminal shows it, painted again on a line erased in the terminal's own
// colours: what is not a black blank is written, black sent as the terminal's own
// background. Nothing where a cell of it is not known.
std::optional<std::string> row_in_terminal_black(const CellRow& cells, int terminal_row,
                                                 const Viewport& view) {
    std::string out = "\x1b[";
    if (terminal_row > 0) out += std::to_string(terminal_row + 1);
    out += "H\x1b[m\x1b[K";
    std::vector<Step> steps;
    std::uint8_t colours = kStartAttribute;
    bool default_foreground = true;  // after the reset, and black the terminal's own
    int cursor = 0;                  // in the terminal's columns
    for (int column = view.left; column < view.end_column(); ++column) {
        Cell cell = cells[static_cast<std::size_t>(column)];
        if (cell.glyph == kUnknownGlyph) return std::nullopt;
        // The half of a wide glyph whose other half is beyond the terminal's left edge
        // shows as a blank.
        if (cell.glyph == kWideTail && column == view.left) cell = Cell{U' ', 0, cell.attribute};
        if (cell.glyph == kWideTail || (cell.blank() && background_of(cell.attribute) == 0))
            continue;
        const int at = column - view.left;
        // Black blanks between are written where that is shorter than a move past them.
        if (cursor != at && at - cursor <= 3 && background_of(colours) == 0) {
            for (; cursor < at; ++cursor)
                steps.push_back(WriteCell{Cell{U' ', 0, colours}});
        }
        if (cursor != at)
            steps.push_back(
                shortest_move({cursor, terminal_row}, {at, terminal_row}, view.newline_returns));
        const bool same_background = background_of(colours) == background_of(cell.attribute);
        if (!same_background ||
            (!cell.blank() && (default_foreground || colours != cell.attribute))) {
            steps.push_back(
                SetColours{colours, cell.attribute, !same_background, default_foreground});
            colours = cell.attribute;
            default_foreground = false;
        }
        const bool wide =
            column + 1 < kColumns && cells[static_cast<std::size_t>(column + 1)].glyph == kWideTail;
        const bool fits = !wide || column + 1 < view.end_column();
        steps.push_back(WriteCell{fits ? cell : Cell{U' ', 0, cell.attribute}});
        cursor = at + (wide && fits ? 2 : 1);
    }
    out += EscapeEmitter(view).emit(steps);
    return out;
}

}  // namespace

Painter::Painter(TerminalProfile profile, int columns, int rows)
    : view_{profile, columns, rows}, plain_(profile.charset) {}

void Painter::resize(int columns, int rows) {
    if (columns == view_.columns && rows == view_.rows) return;
    view_.columns = std::max(1, columns);
    view_.rows = std::max(1, rows);
    invalidate();
}

// The farewell of a stop gave the cursor the terminal's own shape; after a new size or
// Ctrl-L it keeps the one set: the next update sets it either way.
void Painter::invalidate() {
    shadow_.forget();
    plain_.forget();
    if (shape_shown_ != CursorShape::terminal_own) shape_shown_.reset();
}

std::string_view Painter::cursor_shape_change(CursorShape wanted) const {
    if (!view_.profile.cursor_shapes || shape_shown_ == wanted) return {};
    return wanted == CursorShape::overwriting ? escape::kCursorOverwriting
                                              : escape::kCursorOwnShape;
}

// Every black cell shown so far is drawn in the terminal's black, not its own background:
// those are drawn again, the rest stays.
void Painter::leave_black_to_the_terminal() {
    view_.black_is_terminal_background = true;
    shadow_.forget_black_backgrounds();
    plain_.forget_black_backgrounds();
}

// The screen shows from its top as far as the cursor's row lets it, so what stands above
// the cursor (the farewell line above all) is in sight whenever it can be.
void Painter::follow_cursor(const Screen& screen) {
    const int rows = view_.visible_rows();
    const int top = std::clamp(screen.cursor().row - rows + 1, 0, kRows - rows);
    const int left = left_column_for(screen.cursor());
    cursor_row_ = screen.cursor().row;
    if (top != view_.top || left != view_.left) {
        view_.top = top;
        view_.left = left;
        shadow_.forget();
    }
}

// Across, the columns shown stay put while the cursor keeps a margin from both edges, and
// jump by half the terminal's width when it comes nearer: what is typed stays in sight
// with some text around it, and a line is not repainted at every key. On another row
// they start again from the screen's left edge, where its lines begin.
int Painter::left_column_for(Position cursor) const {
    const int cursor_column = cursor.column;
    const int columns = view_.visible_columns();
    const int last_left = kColumns - columns;
    const int margin = std::min(kSideMargin, columns / 4);
    const int left = cursor.row == cursor_row_ ? std::min(view_.left, last_left) : 0;
    const bool near_left = left > 0 && cursor_column < left + margin;
    const bool near_right = left < last_left && cursor_column >= left + columns - margin;
    if (!near_left && !near_right) return left;
    return std::clamp(cursor_column - columns / 2, 0, last_left);
}

std::string Painter::update(const Screen& screen) {
    if (!view_.profile.escapes) return plain_.update(screen);
    follow_cursor(screen);
    planner_.update(shadow_, screen, view_, plan_);
    shadow_.take(plan_.shown);
    shadow_.remember_stamps(screen, view_.top, view_.visible_rows());
    std::string out = EscapeEmitter(view_).emit(plan_.steps, plan_.cost);
    out += cursor_shape_change(screen.cursor_shape());
    if (view_.profile.cursor_shapes) shape_shown_ = screen.cursor_shape();
    return out;
}

std::string Painter::rows_in_terminal_black() const {
    // Without colours, or once black is left to the terminal, no cell shows the
    // terminal's black.
    if (view_.profile.colours == Colours::none || view_.black_is_terminal_background ||
        !shadow_.known())
        return {};
    Viewport view = view_;
    view.black_is_terminal_background = true;
    if (view.columns != farewell_view_.columns || view.rows != farewell_view_.rows ||
        view.top != farewell_view_.top || view.left != farewell_view_.left ||
        view.newline_returns != farewell_view_.newline_returns) {
        farewell_rows_ = {};
        farewell_view_ = view;
    }
    std::string out;
    for (int row = view.top; row < view.top + view.visible_rows(); ++row) {
        FarewellRow& kept = farewell_rows_[static_cast<std::size_t>(row)];
        const std::optional<std::uint64_t> stamp = shadow_.painted_stamp(row);
        if (!stamp) return {};
        if (kept.stamp != stamp) {
            std::optional<std::string> bytes =
                row_in_terminal_black(shadow_.row(row), row - view.top, view);
            if (!bytes) return {};
            kept = {stamp, std::move(*bytes)};
        }
        out += kept.bytes;
    }
    return out;
}

std::string Painter::farewell() const {
    if (!view_.profile.escapes) return plain_.farewell();
    const std::string_view own_shape = cursor_shape_change(CursorShape::terminal_own);
    std::string out = rows_in_terminal_black();
    const bool repainted = !out.empty();
    out += EscapeEmitter(view_).emit(planner_.farewell(shadow_, view_, !repainted).steps);
    out += own_shape;
    if (out.size() <= kLongestFarewell) return out;
    std::string shorter = EscapeEmitter(view_).emit(planner_.farewell(shadow_, view_).steps);
    shorter += own_shape;
    return shorter;
}

}  // namespace console
