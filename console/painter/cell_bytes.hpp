// The bytes that draw a cell's glyph on a terminal of a given character set, for the
// painter's escape sequences and its plain text alike.
#pragma once

#include <string>

#include "console/screen/screen.hpp"
#include "terminal_profile.hpp"

namespace console {

// Control glyphs go out as their code page 437 pictures, never as controls; a glyph the
// character set lacks goes out as a stand-in. The right half of a wide character adds
// nothing: it is drawn with its left half.
void append_cell(std::string& out, const Cell& cell, Charset charset);

// Most cells: printable ASCII, the same byte in every character set.
inline void append_cell_quickly(std::string& out, const Cell& cell, Charset charset) {
    if (cell.glyph >= 0x20 && cell.glyph < 0x7F && cell.marks.empty()) {
        out.push_back(static_cast<char>(cell.glyph));
    } else {
        append_cell(out, cell, charset);
    }
}

}  // namespace console
