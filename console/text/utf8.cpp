#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "word_ranges.hpp"

namespace console {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Characters whose width terminals agree on: their tables differ for much of Unicode
// (emoji, marks of rarer scripts, characters newer than the table), and a character
// drawn one column wider or narrower than the model holds it shifts the rest of the
// line. The scripts and symbols an operator types are here.
constexpr std::array<Range, 24> kOneColumn = {{
    {0x0020, 0x007E}, {0x00A0, 0x02FF}, {0x0386, 0x03A1}, {0x03A3, 0x03FF}, {0x0400, 0x0482},
    {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x0621, 0x064A},
    {0x0E01, 0x0E30}, {0x1E00, 0x1EFF}, {0x2010, 0x2027}, {0x2030, 0x205E}, {0x20A0, 0x20BF},
    {0x2100, 0x214F}, {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x2500, 0x259F}, {0x25A0, 0x25FC},
    {0x2600, 0x2613}, {0x2660, 0x266F}, {0xFB00, 0xFB06}, {0xFFFD, 0xFFFD},
}};

constexpr std::array<Range, 6> kTwoColumns = {{
    {0x3000, 0x303E},
    {0x3041, 0x30FF},
    {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3},
    {0xFF01, 0xFF60},
    {0xFFE0, 0xFFE6},
}};

// Combining marks every terminal draws over the character before them, for the
// scripts above: the diacritical marks of Latin, Greek and Cyrillic, the Cyrillic
// titlo and its kin, the Hebrew points, the Arabic vowel signs, the Thai vowels and tone
// marks drawn above and below, the marks' supplement, and the marks for symbols. Marks
// added to Unicode later are missing from the tables of many terminals.
constexpr std::array<Range, 18> kMarks = {{
    {0x0300, 0x036F},
    {0x0483, 0x0486},
    {0x0488, 0x0489},
    {0x0591, 0x05BD},
    {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},
    {0x05C7, 0x05C7},
    {0x0610, 0x0615},
    {0x064B, 0x065E},
    {0x0670, 0x0670},
    {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E},
    {0x1DC0, 0x1DCA},
    {0x1DFE, 0x1DFF},
    {0x20D0, 0x20EF},
    {0xFE20, 0xFE23},
}};
// A cell keeps its marks in 16 bits each.
static_assert(kMarks.back().last <= 0xFFFF);

bool in(const auto& ranges, char32_t g) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [g](const Range& r) { return g >= r.first && g <= r.last; });
}

// How many continuation bytes a lead byte asks for, or -1 for a byte no character
// starts with.
int continuation_bytes(std::uint8_t lead) {
    if (lead < 0x80) return 0;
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
    if (more < 0 || valid_prefix(in, more) != static_cast<std::size_t>(more) + 1) return {};
    char32_t g = lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k)
        g = (g << 6) | (static_cast<std::uint8_t>(in[static_cast<std::size_t>(k)]) & 0x3F);
    return {g, static_cast<std::size_t>(more) + 1, true};
}

bool incomplete_utf8(std::string_view in) {
    const int more = continuation_bytes(static_cast<std::uint8_t>(in[0]));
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
    if (g >= 0x20 && g < 0x7F) return 1;  // most of what is typed
    if (in(kMarks, g)) return 0;
    if (in(kTwoColumns, g)) return 2;
    return in(kOneColumn, g) ? 1 : -1;
}

bool is_word_character(char32_t g) {
    const auto after = std::upper_bound(std::begin(kWordRanges), std::end(kWordRanges), g,
                                        [](char32_t c, const WordRange& r) { return c < r.first; });
    return after != std::begin(kWordRanges) && g <= std::prev(after)->last;
}

}  // namespace console
