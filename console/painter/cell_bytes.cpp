#include "cell_bytes.hpp"

#include "console/text/cp437.hpp"
#include "console/text/utf8.hpp"

namespace console {
namespace {

char ascii_stand_in(char32_t g) {
    if (g == U'\u2500' || g == U'\u2501' || g == U'\u2550') return '-';
    if (g == U'\u2502' || g == U'\u2503' || g == U'\u2551') return '|';
    if (g >= 0x2500 && g <= 0x257F) return '+';
    if (g >= 0x2580 && g <= 0x259F) return '#';
    return '?';
}

}  // namespace

void append_cell(std::string& out, const Cell& cell, Charset charset) {
    char32_t g = cell.glyph;
    if (g == kWideTail) return;
    if (g < 0x20 || g == 0x7F) g = cp437_glyph(static_cast<std::uint8_t>(g));
    if (g < 0x80) {
        out.push_back(static_cast<char>(g));
    } else if (g <= 0x9F) {
        out.push_back('?');  // a C1 control to the terminal, in any character set
    } else if (charset == Charset::utf8) {
        append_utf8(out, g);
    } else if (cell.typed) {
        out.push_back(static_cast<char>(g));  // a byte of the locale's own character set
    } else if (charset == Charset::cp437) {
        out.push_back(static_cast<char>(cp437_byte(g).value_or('?')));
    } else {
        out.push_back(ascii_stand_in(g));
    }
    // Marks are typed in a UTF-8 locale only.
    for (std::size_t k = 0; k < cell.marks.size(); ++k)
        append_utf8(out, cell.marks[k]);
}

}  // namespace console
