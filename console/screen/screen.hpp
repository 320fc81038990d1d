// The PC text screen as a model in memory: what every console operation changes, and
// what the painter keeps the real terminal showing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

// A terminal cannot report the colours of the cell under its cursor, so the console
// starts as a PC does after boot: light grey on black.
constexpr std::uint8_t kStartAttribute = 0x07;

constexpr std::uint8_t with_foreground(std::uint8_t attribute, int colour) {
    return static_cast<std::uint8_t>((attribute & 0x70) | (colour & 0x8F));
}

constexpr std::uint8_t with_background(std::uint8_t attribute, int colour) {
    return static_cast<std::uint8_t>((attribute & 0x8F) | ((16 * colour) & 0x70));
}

constexpr int foreground_of(std::uint8_t attribute) {
    return attribute & 0x0F;
}
constexpr int background_of(std::uint8_t attribute) {
    return (attribute >> 4) & 0x07;
}
constexpr bool blinks(std::uint8_t attribute) {
    return (attribute & 0x80) != 0;
}

// A glyph no cell ever holds: marks a cell whose content is not known.
constexpr char32_t kUnknownGlyph = 0xFFFFFFFF;
// The right half of a character drawn two columns wide; the left cell holds the glyph.
constexpr char32_t kWideTail = 0xFFFFFFFE;

// The combining marks drawn over a glyph, in the order they were typed: as many as
// libvterm keeps with a glyph. Every mark drawn is of the Basic Multilingual Plane, so
// a mark takes 16 bits and a cell stays 16 bytes, two words to compare.
class Marks {
  public:
    static constexpr std::size_t kCapacity = 5;

    constexpr Marks() = default;
    // Not explicit: a cell is written Cell{glyph, 0, attribute}, or with one mark.
    constexpr Marks(char32_t first) { add(first); }

    // Kept if there is room for it; a mark past the capacity, or of a higher plane, is
    // not drawn.
    constexpr bool add(char32_t mark) {
        if (mark == 0 || mark > 0xFFFF || held_[kCapacity - 1] != 0) return false;
        std::size_t k = 0;
        while (held_[k] != 0)
            ++k;
        held_[k] = static_cast<char16_t>(mark);
        return true;
    }
    constexpr bool empty() const { return held_[0] == 0; }
    constexpr std::size_t size() const {
        std::size_t k = 0;
        while (k < kCapacity && held_[k] != 0)
            ++k;
        return k;
    }
    constexpr char32_t operator[](std::size_t k) const { return held_[k]; }
    // Most cells hold no mark: their first slots tell them apart at once.
    friend constexpr bool operator==(const Marks& a, const Marks& b) {
        return a.held_[0] == b.held_[0] && (a.held_[0] == 0 || a.held_ == b.held_);
    }

  private:
    std::array<char16_t, kCapacity> held_{};
};

struct Cell {
    char32_t glyph = U' ';
    Marks marks;
    std::uint8_t attribute = kStartAttribute;
    // Typed in a locale of another 8-bit character set: `glyph` is the byte as typed,
    // and the terminal is sent that byte.
    bool typed = false;

    bool blank() const { return glyph == U' ' && marks.empty(); }
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Position {
    int column = 0;  // from 0
    int row = 0;     // from 0
    friend bool operator==(const Position&, const Position&) = default;
};

constexpr bool on_screen(Position p) {
    return p.column >= 0 && p.column < kColumns && p.row >= 0 && p.row < kRows;
}

// How the cursor is drawn: in the terminal's own shape, or as the sign that typing
// replaces the character under it.
enum class CursorShape : std::uint8_t { terminal_own, overwriting };

// Cells and a cursor.
class CellGrid {
  public:
    const Cell& at(int column, int row) const { return cells_[index(column, row)]; }
    Cell& at(int column, int row) { return cells_[index(column, row)]; }
    Position cursor() const { return cursor_; }
    // Kept on the grid, the nearest cell to a place outside it: every write lands there.
    void set_cursor(Position p);
    CursorShape cursor_shape() const { return cursor_shape_; }
    void set_cursor_shape(CursorShape shape) { cursor_shape_ = shape; }
    void fill(Cell c);
    void fill_row(int row, Cell c);
    void copy_row(int row, const CellGrid& from);
    void scroll_up(std::uint8_t blank_attribute);

  private:
    static int index(int column, int row) { return row * kColumns + column; }

    std::array<Cell, kCells> cells_{};
    Position cursor_{};
    CursorShape cursor_shape_ = CursorShape::terminal_own;
};

class Screen {
  public:
    Screen();
    // A copy holds the same rows under the same stamps; what either writes afterwards is
    // stamped anew, so the two never give one stamp to different rows.
    Screen(const Screen& other);
    Screen& operator=(const Screen& other);

    void clear();
    void set_foreground(int colour) { attribute_ = with_foreground(attribute_, colour); }
    void set_background(int colour) { attribute_ = with_background(attribute_, colour); }
    // From 1; a place outside the screen leaves the cursor where it is.
    void move_cursor(int column, int row);
    // Console writing: each byte a code page 437 glyph in the current attribute.
    void write(std::string_view bytes);
    // Standard output on the screen: LF goes out as CR LF and the cells keep their
    // attribute, for the PC applies no colour to it.
    void write_unattributed(std::string_view bytes);

    const Cell& cell(int column, int row) const { return grid_.at(column, row); }
    Position cursor() const { return grid_.cursor(); }
    std::uint8_t attribute() const { return attribute_; }
    // Changes each time a cell of the row may have changed: a row with the stamp a
    // painter saw last holds what it held then, in this screen or in any other, so only
    // rows with a new stamp need looking at.
    std::uint64_t row_stamp(int row) const { return stamps_[static_cast<std::size_t>(row)]; }

    // For the line editor, which draws the answer being typed cell by cell. A cell put
    // outside the screen is dropped; a cursor placed outside it stands on its nearest cell.
    void put(Position at, const Cell& cell) {
        if (!on_screen(at)) return;
        grid_.at(at.column, at.row) = cell;
        touch(at.row);
    }
    void place_cursor(Position at) { grid_.set_cursor(at); }
    CursorShape cursor_shape() const { return grid_.cursor_shape(); }
    void set_cursor_shape(CursorShape shape) { grid_.set_cursor_shape(shape); }
    // Up one row, the new bottom row blank in the current attribute.
    void scroll_up();

  private:
    void put_byte(std::uint8_t byte, bool apply_attribute);
    void leave_no_half_of_a_wide_character(Position p);
    void advance_row();
    void touch(int row);
    void touch_all();

    CellGrid grid_;
    std::uint8_t attribute_ = kStartAttribute;
    std::array<std::uint64_t, kRows> stamps_{};
    // Where this screen's own stamps begin: a random point of the 64-bit range, so two
    // screens' stamps meet only by a chance the size of the range can neglect.
    std::uint64_t next_stamp_;
};

}  // namespace console
