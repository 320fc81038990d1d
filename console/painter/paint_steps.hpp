// What a paint plan is made of: the steps the planner chooses and the emitter spells as
// escape sequences, and the terminal they are chosen for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "console/screen/screen.hpp"
#include "terminal_profile.hpp"

namespace console {

// The terminal a plan is for, and where the screen stands on it.
struct Viewport {
    TerminalProfile profile;
    int columns = kColumns;  // the terminal's own size
    int rows = kRows;
    int top = 0;   // the first screen row shown on a terminal of fewer rows
    int left = 0;  // the first screen column shown on a terminal of fewer columns
    // An LF also returns to column 1 (the tty's output processing): the terminal gets CR LF.
    bool newline_returns = false;
    // Black backgrounds are sent as the terminal's own background.
    bool black_is_terminal_background = false;

    int visible_columns() const { return std::min(kColumns, columns); }
    int visible_rows() const { return std::min(kRows, rows); }
    int end_column() const { return left + visible_columns(); }
    // Where a screen column stands on the terminal, kept on the columns shown.
    int terminal_column(int column) const {
        return std::clamp(column, left, end_column() - 1) - left;
    }
    bool fits() const { return columns <= kColumns && rows <= kRows; }
};

// How a cursor move reaches its row: not at all, straight to the place, up or down in
// the column, to the row keeping the column, to the start of a row so many rows down or
// up, by line feeds (after a return, for the last).
enum class RowWay : std::uint8_t {
    none,
    absolute,
    up,
    down,
    to_row,
    starts_down,
    starts_up,
    feeds,
    return_feeds
};
// Then along the row: a return, forward or back by so many columns (back by backspaces
// too), straight to the column, or a return and forward.
enum class ColumnWay : std::uint8_t {
    stay,
    ret,
    forward,
    back,
    backspaces,
    to_column,
    ret_forward
};

// A cursor move, in the terminal's own rows and columns.
struct CursorMove {
    Position to;
    RowWay by_row = RowWay::none;
    int rows = 0;  // up or down
    ColumnWay along = ColumnWay::stay;
    int along_from = 0;    // the column the move along the row starts from
    std::size_t size = 0;  // bytes as the terminal gets them
};

// New colours: the foreground and blink where they differ from those in force (all of
// them after a reset where none are known), the background where asked.
struct SetColours {
    std::optional<std::uint8_t> from;
    std::uint8_t to = kStartAttribute;
    bool background = false;
    bool from_default_foreground = false;  // the foreground in force is the terminal's own
};

// One glyph at the cursor, in the colours set.
struct WriteCell {
    Cell cell;
};

struct EraseToLineEnd {};
struct EraseCells {
    int count = 0;  // from the cursor, which stays
};
struct EraseDisplay {};
struct ResetColours {};
// To the next row by scrolling, as the farewell does below a last row of text.
struct NewLine {};

using Step = std::variant<CursorMove, SetColours, WriteCell, EraseToLineEnd, EraseCells,
                          EraseDisplay, ResetColours, NewLine>;

}  // namespace console
