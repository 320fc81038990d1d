/*
 * Turns UTF-8 bytes into code points one character at a time, turns code points back into bytes,
 * and says how many terminal columns each one fills. Decoding classes the lead byte, then counts
 * how far the bytes after it stay valid; the test for a sequence cut short takes the same two
 * steps, so both agree on what a valid start is. Both read the first byte without a test, so their
 * input must not be empty. Nothing is kept between calls.
 */
#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace console {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// The combining marks of the scripts an operator is likely to type, and the
// zero-width format characters.
constexpr std::array<Range, 22> kZeroWidth = {{
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x0900, 0x0902}, {0x093C, 0x093C}, {0x0941, 0x0948}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
}};

// Both ends of a range belong to it. Wide blocks past U+FFFF are tested in columns_of instead.
constexpr std::array<Range, 11> kWide = {{
    {0x1100, 0x115F},
    {0x2E80, 0x303E},
    {0x3041, 0x33FF},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
}};

bool in(const auto& ranges, char32_t g) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [g](const Range& r) { return g >= r.first && g <= r.last; });
}

// How many continuation bytes a lead byte asks for, or -1 for a byte no character
// starts with.
int continuation_bytes(std::uint8_t lead) {
    if (lead < 0x80) return 0;
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could start only overlong forms, and
    // leads past 0xF4 would pass U+10FFFF: these fall through to -1.
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

// The range the second byte must lie in, so overlong forms and surrogates are invalid
// from the second byte on.
bool second_byte_fits(std::uint8_t lead, std::uint8_t second) {
    if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
    if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
    if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
    return (second & 0xC0) == 0x80;
}

// How many bytes of `in` form a valid prefix of one character.
std::size_t valid_prefix(std::string_view in, int more) {
    const auto lead = static_cast<std::uint8_t>(in[0]);
    std::size_t k = 1;
    for (; k < in.size() && k <= static_cast<std::size_t>(more); ++k) {
        const auto b = static_cast<std::uint8_t>(in[k]);
        if (k == 1 ? !second_byte_fits(lead, b) : (b & 0xC0) != 0x80) break;
    }
    return k;
}

}  // namespace

Decoded decode_utf8(std::string_view in) {
    const auto lead = static_cast<std::uint8_t>(in[0]);
    const int more = continuation_bytes(lead);
    if (more == 0) return {lead, 1, true};
    // A bad lead, a bad later byte and a sequence cut short all give the same default Decoded;
    // incomplete_utf8 tells the last one apart.
    if (more < 0 || valid_prefix(in, more) != static_cast<std::size_t>(more) + 1) return {};
    // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for one, two or three more bytes. E2
    // 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
    char32_t g = lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k)
        g = (g << 6) | (static_cast<std::uint8_t>(in[static_cast<std::size_t>(k)]) & 0x3F);
    return {g, static_cast<std::size_t>(more) + 1, true};
}

bool incomplete_utf8(std::string_view in) {
    const int more = continuation_bytes(static_cast<std::uint8_t>(in[0]));
    // A view as long as its lead asks for is valid or invalid, no longer cut short: E2 82 can be
    // incomplete, E2 82 AC cannot.
    if (more <= 0 || in.size() > static_cast<std::size_t>(more)) return false;
    return valid_prefix(in, more) == in.size();
}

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

int columns_of(char32_t g) {
    // The zero-width ranges begin at 0x300, so Latin text is answered without a table search.
    if (g < 0x300) return 1;
    if (in(kZeroWidth, g)) return 0;
    if (in(kWide, g) || (g >= 0x1F300 && g <= 0x1F64F) || (g >= 0x1F900 && g <= 0x1F9FF) ||
        (g >= 0x20000 && g <= 0x3FFFD))
        return 2;
    return 1;
}

}  // namespace console
