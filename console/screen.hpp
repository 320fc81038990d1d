// The PC text screen as a model in memory: what every console operation changes, and
// what the painter keeps the real terminal showing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

constexpr int kColumns = 80;
constexpr int kRows = 25;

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

struct Cell {
    char32_t glyph = U' ';
    std::uint8_t attribute = kStartAttribute;
    // Came from the terminal's echo of typed text, so a terminal whose character set
    // cannot show it showed it all the same.
    bool typed = false;

    bool blank() const { return glyph == U' '; }
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Position {
    int column = 0;  // from 0
    int row = 0;     // from 0
    friend bool operator==(const Position&, const Position&) = default;
};

// Whose account of a typed line's echo: the PC wraps at once past the last column and
// leaves the cells their colours; a terminal wraps only when a glyph follows the last
// column and draws in the colours it has set.
enum class EchoView { pc, terminal };

// Cells and a cursor.
class CellGrid {
  public:
    const Cell& at(int column, int row) const { return cells_[index(column, row)]; }
    Cell& at(int column, int row) { return cells_[index(column, row)]; }
    Position cursor() const { return cursor_; }
    void set_cursor(Position p) { cursor_ = p; }
    void fill(Cell c);
    void fill_row(int row, Cell c);
    void scroll_up(std::uint8_t blank_attribute);

    // The echo of a typed line: glyphs at the cursor, a tab to the next stop, then the
    // line end; new rows scrolled in are blank in `echo_attribute`. Returns the rows
    // scrolled.
    int echo(std::u32string_view glyphs, bool line_end, std::uint8_t echo_attribute, EchoView view);

  private:
    static int index(int column, int row) { return row * kColumns + column; }
    void next_row(std::uint8_t blank_attribute, int& scrolled);

    std::array<Cell, kColumns * kRows> cells_{};
    Position cursor_{};
};

class Screen {
  public:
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
    // What the echo of a typed line leaves on the PC's screen.
    int echo(std::u32string_view glyphs, bool line_end, std::uint8_t echo_attribute) {
        return grid_.echo(glyphs, line_end, echo_attribute, EchoView::pc);
    }

    const Cell& cell(int column, int row) const { return grid_.at(column, row); }
    Position cursor() const { return grid_.cursor(); }
    std::uint8_t attribute() const { return attribute_; }
    const CellGrid& grid() const { return grid_; }

  private:
    void put(std::uint8_t byte, bool apply_attribute);
    void advance_row();

    CellGrid grid_;
    std::uint8_t attribute_ = kStartAttribute;
};

}  // namespace console
