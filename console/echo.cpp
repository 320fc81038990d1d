/*
 * Turns typed bytes into the glyphs a terminal shows for them, and code points back into UTF-8.
 * echo_text walks the line once: control bytes go to append_control, ASCII stands for itself, and
 * a byte from 0x80 up is either one code page 437 glyph or goes to decode_utf8 and then
 * single_width. One doubtful character makes exact false for the whole line.
 */
#include "echo.hpp"

#include <cstdint>

#include "cp437.hpp"

namespace console {
namespace {

// Glyphs that a terminal draws two columns wide or not at all; a cell holds one column.
bool single_width(char32_t g) {
    if (g >= 0x0300 && g <= 0x036F) return false;  // combining marks
    if (g >= 0x200B && g <= 0x200F) return false;  // zero-width marks
    // From here the ranges are East Asian blocks (Hangul, CJK, full-width forms), then
    // pictographs, and everything from 0x20000 up. Whole blocks are refused, narrow characters in
    // them included.
    if (g >= 0x1100 && g <= 0x115F) return false;
    if (g >= 0x2E80 && g <= 0xA4CF) return false;
    if (g >= 0xAC00 && g <= 0xD7A3) return false;
    if (g >= 0xF900 && g <= 0xFAFF) return false;
    if (g >= 0xFE30 && g <= 0xFE4F) return false;
    if (g >= 0xFF00 && g <= 0xFF60) return false;
    if (g >= 0xFFE0 && g <= 0xFFE6) return false;
    if (g >= 0x1F000 && g <= 0x1FAFF) return false;
    if (g >= 0x20000) return false;
    return true;
}

// One UTF-8 sequence at the front of `in`: its code point and length, or 0 on an
// invalid byte.
char32_t decode_utf8(std::string_view in, std::size_t& length) {
    const auto b0 = static_cast<std::uint8_t>(in[0]);
    int more = -1;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 up would pass 0x10FFFF. These and
    // stray continuation bytes leave `more` at -1.
    if (b0 >= 0xC2 && b0 <= 0xDF) more = 1;
    if (b0 >= 0xE0 && b0 <= 0xEF) more = 2;
    if (b0 >= 0xF0 && b0 <= 0xF4) more = 3;
    if (more < 0 || in.size() < static_cast<std::size_t>(more) + 1) return 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07. For C3 A9 that is 3, then 3 << 6
    // | 0x29 = 0xE9.
    char32_t g = b0 & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        const auto b = static_cast<std::uint8_t>(in[k]);
        if ((b & 0xC0) != 0x80) return 0;
        g = (g << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 AF for 0x2F, which is below 0x800, and surrogates.
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (g < smallest[more] || g > 0x10FFFF || (g >= 0xD800 && g <= 0xDFFF)) return 0;
    length = static_cast<std::size_t>(more) + 1;
    return g;
}

void append_control(EchoText& out, std::uint8_t byte, bool control_as_caret) {
    if (byte == '\t') {
        out.glyphs.push_back(U'\t');
    } else if (control_as_caret) {
        out.glyphs.push_back(U'^');
        // Flipping bit 6 gives the caret letter: 0x03 becomes C and 0x7F becomes ?.
        out.glyphs.push_back(static_cast<char32_t>(byte ^ 0x40));
    } else {
        out.exact = false;  // the terminal got the raw control byte
    }
}

}  // namespace

EchoText echo_text(std::string_view typed, Charset charset, bool control_as_caret) {
    EchoText out;
    for (std::size_t at = 0; at < typed.size();) {
        const auto byte = static_cast<std::uint8_t>(typed[at]);
        if (byte < 0x20 || byte == 0x7F) {
            append_control(out, byte, control_as_caret);
            ++at;
        } else if (byte < 0x80) {
            out.glyphs.push_back(byte);
            ++at;
        } else if (charset == Charset::cp437) {
            out.glyphs.push_back(cp437_glyph(byte));
            ++at;
        } else {
            // Stays 1 when decoding fails, so the walk always advances and tries again at the next
            // byte: a cut-off E2 82 gives two replacement glyphs. A valid wide character is
            // skipped whole and gives one.
            std::size_t length = 1;
            char32_t g = decode_utf8(typed.substr(at), length);
            if (g == 0 || !single_width(g)) {
                g = U'\uFFFD';
                out.exact = false;
            }
            out.glyphs.push_back(g);
            at += length;
        }
    }
    return out;
}

// Nothing is checked here, so `g` must be a valid code point. U+2588 takes the three-byte branch
// and becomes E2 96 88.
void append_utf8(std::string& out, char32_t g) {
    if (g < 0x80) {
        out.push_back(static_cast<char>(g));
    } else if (g < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (g >> 6)));
        out.push_back(static_cast<char>(0x80 | (g & 0x3F)));
    } else if (g < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (g >> 12)));
        out.push_back(static_cast<char>(0x80 | ((g >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (g & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (g >> 18)));
        out.push_back(static_cast<char>(0x80 | ((g >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((g >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (g & 0x3F)));
    }
}

}  // namespace console
