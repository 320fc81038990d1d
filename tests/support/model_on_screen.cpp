/*
 * Compares a terminal emulator's cells and cursor with the screen model and describes the first
 * mismatch in words, going row by row and, within a cell, from glyph to marks to colours. What the
 * terminal cannot show is adjusted or left out before comparing: halves of wide glyphs at an edge,
 * colours in a mode without them, the foreground of blanks. A second part feeds output to the
 * emulator in pieces, so that the pen can be read just before each erase.
 */
#include "model_on_screen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <sstream>

#include "console/screen/colours.hpp"

namespace {

constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// `pc` must lie in 0 to 15, as truecolor indexes kVga with it unchecked. Other modes expect a
// palette index, converted from the same number.
ShownColour expected_colour(console::Colours colours, int pc) {
    ShownColour c;
    if (colours == console::Colours::truecolor) {
        c.kind = ShownColour::Kind::rgb;
        c.rgb = kVga[static_cast<std::size_t>(pc)];
    } else {
        c.kind = ShownColour::Kind::indexed;
        c.index = console::colour::ansi_index(pc);
    }
    return c;
}

// Counts from 1 for the reader: column 0, row 0 is reported as "column 1, row 1".
std::string where(int column, int row) {
    return " at column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1);
}

std::string hex(char32_t g) {
    std::ostringstream out;
    out << std::hex << static_cast<std::uint32_t>(g);
    return out.str();
}

static_assert(kCharsPerCell == console::Marks::kCapacity + 1,
              "the model keeps as many marks on a glyph as the emulator");

std::string cell_difference(const ShownCell& got, const console::Cell& want,
                            console::Colours colours) {
    // The model and the emulator mark the right half of a wide glyph with different values, so the
    // model's is translated first.
    const char32_t glyph = want.glyph == console::kWideTail ? kWideRightHalf : want.glyph;
    if (got.glyph != glyph) return "glyph " + hex(got.glyph) + " for " + hex(glyph);
    // A right half is compared by glyph alone.
    if (want.glyph == console::kWideTail) return {};
    for (std::size_t k = 0; k < console::Marks::kCapacity; ++k) {
        const char32_t got_mark = got.chars[k + 1];
        if (got_mark != want.marks[k])
            return "mark " + std::to_string(k + 1) + " " + hex(got_mark) + " for " +
                   hex(want.marks[k]);
    }
    if (colours == console::Colours::none) return {};
    if (got.background != expected_colour(colours, console::background_of(want.attribute)))
        return "background";
    // A blank has no ink, so a different foreground or blink would not be visible and is no
    // difference.
    if (want.blank()) return {};
    if (got.foreground != expected_colour(colours, console::foreground_of(want.attribute)))
        return "foreground";
    if (got.blink != console::blinks(want.attribute)) return "blink";
    return {};
}

}  // namespace

std::size_t csi_final(std::string_view bytes, std::size_t at) {
    // Skips ESC and "[". For "\x1b[1;31m" at 0 the scan starts at 2 and stops at 6, on the "m".
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
        ++end;
    return end;
}

std::vector<ErasePen> feed_reading_pens_at_erases(VtermScreen& vt, std::string_view bytes) {
    std::vector<ErasePen> erases;
    std::size_t from = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = csi_final(bytes, at);
        // The digits ran to the end of the bytes, so no later sequence can follow. The tail is fed
        // after the loop.
        if (end >= bytes.size()) break;
        if (bytes[end] != 'J' && bytes[end] != 'K' && bytes[end] != 'X') continue;
        // Feeds up to the ESC but not the erase, which goes in with the next piece. The pen read
        // here is thus the one the erase will use.
        vt.feed(bytes.substr(from, at - from));
        from = at;
        erases.push_back({at, end + 1, vt.pen()});
    }
    vt.feed(bytes.substr(from));
    return erases;
}

std::string difference(const VtermScreen& vt, const console::Screen& screen,
                       console::Colours colours, int columns, int rows, int top, int left) {
    for (int row = 0; row < rows && top + row < console::kRows; ++row) {
        for (int column = 0; column < columns && left + column < console::kColumns; ++column) {
            const int at = left + column;
            console::Cell want = screen.cell(at, top + row);
            // A wide glyph an edge of the terminal cuts in half cannot be shown: its
            // half inside is a blank there.
            if (column + 1 == columns && at + 1 < console::kColumns &&
                screen.cell(at + 1, top + row).glyph == console::kWideTail)
                want = console::Cell{U' ', 0, want.attribute};
            // The same at the left edge, where the glyph's first half lies in the column before.
            if (column == 0 && want.glyph == console::kWideTail)
                want = console::Cell{U' ', 0, want.attribute};
            const std::string d = cell_difference(vt.cell(column, row), want, colours);
            if (!d.empty()) return d + where(at, top + row);
        }
    }
    const int shown = std::min(columns, console::kColumns - left);
    // A model cursor outside the visible columns is expected at the nearest edge. On an 80-column
    // model with left 20 and columns 40, a cursor at 70 is clamped to 59, which is column 39 of
    // the terminal. The row is not clamped.
    const int column = std::clamp(screen.cursor().column, left, left + shown - 1) - left;
    const int row = screen.cursor().row - top;
    if (vt.cursor_column() != column || vt.cursor_row() != row)
        return "cursor" + where(vt.cursor_column() + left, vt.cursor_row() + top) + " for" +
               where(column + left, row + top);
    return {};
}
