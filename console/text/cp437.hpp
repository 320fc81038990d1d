// Code page 437: the character set of the PC text screen the program was drawn for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace console {

extern const std::array<char32_t, 256> kCp437Glyphs;

// The glyph the PC screen shows for a byte, as a Unicode code point. Bytes 1 to 31
// and 127 are glyphs too (a smiley, arrows, a house): a screen cell has no control bytes.
inline char32_t cp437_glyph(std::uint8_t byte) {
    return kCp437Glyphs[byte];
}

// The byte whose glyph is `glyph`, for terminals that speak code page 437.
std::optional<std::uint8_t> cp437_byte(char32_t glyph);

}  // namespace console
