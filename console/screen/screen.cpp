#include "screen.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "console/text/cp437.hpp"

namespace console {

void CellGrid::set_cursor(Position p) {
    cursor_ = {std::clamp(p.column, 0, kColumns - 1), std::clamp(p.row, 0, kRows - 1)};
}

void CellGrid::fill_row(int row, Cell c) {
    std::fill_n(cells_.begin() + index(0, row), kColumns, c);
}

void CellGrid::copy_row(int row, const CellGrid& from) {
    std::copy_n(from.cells_.begin() + index(0, row), kColumns, cells_.begin() + index(0, row));
}

// A screen is cleared twice a menu pass: one row filled, then copied, is a tenth of the
// work of filling every cell.
void CellGrid::fill(Cell c) {
    fill_row(0, c);
    for (int row = 1; row < kRows; ++row) {
        std::copy_n(cells_.begin(), kColumns, cells_.begin() + index(0, row));
    }
}

void CellGrid::scroll_up(std::uint8_t blank_attribute) {
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    fill_row(kRows - 1, Cell{U' ', 0, blank_attribute, false});
}

namespace {

// Mixed (splitmix64's finish) from the screen's place in memory, the time, and `salt`,
// the stamp it reached before: two screens alive at once differ in the first, two made
// at one place in the second, one assigned to twice in the third. Cheap, for a copy is
// made at every step some tests and benchmarks take.
std::uint64_t random_start(const void* screen, std::uint64_t salt) {
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t z = reinterpret_cast<std::uintptr_t>(screen) ^ (now * 0x9E3779B97F4A7C15u) ^
                      (salt * 0xD1B54A32D192ED03u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

}  // namespace

Screen::Screen() : next_stamp_(random_start(this, 0)) {}

Screen::Screen(const Screen& other)
    : grid_(other.grid_),
      attribute_(other.attribute_),
      stamps_(other.stamps_),
      next_stamp_(random_start(this, other.next_stamp_)) {}

Screen& Screen::operator=(const Screen& other) {
    grid_ = other.grid_;
    attribute_ = other.attribute_;
    stamps_ = other.stamps_;
    next_stamp_ = random_start(this, next_stamp_);
    return *this;
}

void Screen::touch(int row) {
    stamps_[static_cast<std::size_t>(row)] = ++next_stamp_;
}

void Screen::touch_all() {
    for (int row = 0; row < kRows; ++row)
        touch(row);
}

void Screen::clear() {
    grid_.fill(Cell{U' ', 0, attribute_, false});
    grid_.set_cursor({0, 0});
    touch_all();
}

void Screen::scroll_up() {
    grid_.scroll_up(attribute_);
    touch_all();
}

void Screen::move_cursor(int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    grid_.set_cursor({column - 1, row - 1});
}

void Screen::write(std::string_view bytes) {
    for (char b : bytes)
        put_byte(static_cast<std::uint8_t>(b), true);
}

void Screen::write_unattributed(std::string_view bytes) {
    for (char b : bytes) {
        if (b == '\n') put_byte('\r', false);
        put_byte(static_cast<std::uint8_t>(b), false);
    }
}

void Screen::advance_row() {
    Position p = grid_.cursor();
    if (p.row == kRows - 1) {
        scroll_up();
    } else {
        ++p.row;
    }
    grid_.set_cursor(p);
}

// A glyph written over one half of a wide character blanks the other half, as a
// terminal does: no cell is left holding half a character.
void Screen::leave_no_half_of_a_wide_character(Position p) {
    auto blank = [](Cell& c) {
        c.glyph = U' ';
        c.marks = {};
        c.typed = false;
    };
    if (grid_.at(p.column, p.row).glyph == kWideTail && p.column > 0)
        blank(grid_.at(p.column - 1, p.row));
    if (p.column + 1 < kColumns && grid_.at(p.column + 1, p.row).glyph == kWideTail)
        blank(grid_.at(p.column + 1, p.row));
}

void Screen::put_byte(std::uint8_t byte, bool apply_attribute) {
    Position p = grid_.cursor();
    if (byte == '\n') {
        advance_row();
        return;
    }
    if (byte == '\r') {
        grid_.set_cursor({0, p.row});
        return;
    }
    leave_no_half_of_a_wide_character(p);
    Cell& c = grid_.at(p.column, p.row);
    c.glyph = cp437_glyph(byte);
    c.marks = {};
    c.typed = false;
    if (apply_attribute) c.attribute = attribute_;
    touch(p.row);
    if (p.column < kColumns - 1) {
        grid_.set_cursor({p.column + 1, p.row});
        return;
    }
    grid_.set_cursor({0, p.row});
    advance_row();
}

}  // namespace console
