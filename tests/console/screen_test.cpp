#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.hpp"
#include "console/text/utf8.hpp"

using console::Position;
using console::Screen;

// Failures name a place as column,row from 0.
namespace console {
inline void PrintTo(const Position& p, std::ostream* out) {
    *out << p.column << "," << p.row;
}
}  // namespace console

namespace {

struct AttributeCase {
    std::uint8_t before;
    int colour;
    std::uint8_t after_textcolor;
    std::uint8_t after_textbackground;
};

TEST(Attribute, FormulasOfTextcolorAndTextbackground) {
    const AttributeCase cases[] = {
        {0x07, 15, 0x0F, 0x77},    // white on black; background 15 keeps its low 3 bits only
        {0x07, 1, 0x01, 0x17},     // blue
        {0x1F, 0, 0x10, 0x0F},     // white on blue to black
        {0x4E, 12, 0x4C, 0x4E},    // background 12 masks to 4 (red)
        {0xCE, 9, 0x49, 0x9E},     // blink is cleared by textcolor, kept by textbackground
        {0x07, 0x8F, 0x8F, 0x77},  // textcolor can set blink
        {0x70, -1, 0xFF, 0x70},    // out-of-range colours are masked, never out of the byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "attribute " << int{c.before} << ", colour " << c.colour);
        EXPECT_EQ(console::with_foreground(c.before, c.colour), c.after_textcolor);
        EXPECT_EQ(console::with_background(c.before, c.colour), c.after_textbackground);
    }
}

TEST(Screen, ClearBlanksInTheCurrentAttributeAndHomesTheCursor) {
    Screen s;
    s.move_cursor(10, 10);
    s.write("text");
    s.set_foreground(14);
    s.set_background(1);
    s.clear();
    EXPECT_EQ(s.cursor(), (Position{0, 0}));
    for (int row = 0; row < console::kRows; ++row) {
        for (int column = 0; column < console::kColumns; ++column) {
            ASSERT_EQ(s.cell(column, row).glyph, U' ');
            ASSERT_EQ(s.cell(column, row).attribute, 0x1E);
        }
    }
}

TEST(Screen, GotoxyIgnoresPlacesOutsideTheScreen) {
    const struct {
        int column, row;
        Position expected;
    } cases[] = {
        {1, 1, {0, 0}}, {80, 25, {79, 24}}, {0, 5, {4, 2}},   {81, 5, {4, 2}},
        {5, 0, {4, 2}}, {5, 26, {4, 2}},    {-1, -1, {4, 2}}, {40, 13, {39, 12}},
    };
    for (const auto& c : cases) {
        Screen s;
        s.move_cursor(5, 3);
        s.move_cursor(c.column, c.row);
        EXPECT_EQ(s.cursor(), c.expected) << c.column << "," << c.row;
    }
}

TEST(Screen, WritingPutsGlyphsInTheCurrentAttributeAndObeysCrLf) {
    Screen s;
    s.clear();
    s.set_foreground(12);
    s.write("ab\ncd\rE");
    EXPECT_EQ(s.cell(0, 0).glyph, U'a');
    EXPECT_EQ(s.cell(0, 0).attribute, 0x0C);
    EXPECT_EQ(s.cell(2, 1).glyph, U'c');  // LF keeps the column
    EXPECT_EQ(s.cell(0, 1).glyph, U'E');  // CR returns to column 1
    EXPECT_EQ(s.cursor(), (Position{1, 1}));
    s.write("\xDA\xC4\xB3");
    EXPECT_EQ(s.cell(1, 1).glyph, U'\u250C');
    EXPECT_EQ(s.cell(2, 1).glyph, U'\u2500');
    EXPECT_EQ(s.cell(3, 1).glyph, U'\u2502');
}

TEST(Screen, WrapsAtOncePastTheLastColumn) {
    Screen s;
    s.clear();
    s.move_cursor(79, 3);
    s.write("xy");
    EXPECT_EQ(s.cell(78, 2).glyph, U'x');
    EXPECT_EQ(s.cell(79, 2).glyph, U'y');
    EXPECT_EQ(s.cursor(), (Position{0, 3}));
    s.write("z");
    EXPECT_EQ(s.cell(0, 3).glyph, U'z');
}

TEST(Screen, ScrollsBelowTheLastRowWithABlankRowInTheCurrentAttribute) {
    Screen s;
    s.clear();
    s.write("top");
    s.move_cursor(1, 25);
    s.write("bottom");
    s.set_background(1);
    s.write("\n");
    EXPECT_EQ(s.cell(0, 0).glyph, U' ');       // "top" scrolled away
    EXPECT_EQ(s.cell(0, 23).glyph, U'b');      // "bottom" one row up
    EXPECT_EQ(s.cell(0, 24).attribute, 0x17);  // the new row in the current attribute
    EXPECT_EQ(s.cursor(), (Position{6, 24}));
    s.move_cursor(80, 25);
    s.write("!");  // the last cell: wraps, so scrolls
    EXPECT_EQ(s.cell(79, 23).glyph, U'!');
    EXPECT_EQ(s.cursor(), (Position{0, 24}));
}

// The line editor places the cursor and cells itself: a place outside the screen never
// reaches outside the cells, and the writing after it stays on the screen.
TEST(Screen, PlacesOutsideTheScreenStayOnIt) {
    const struct {
        Position at;
        Position cursor;   // where place_cursor leaves it
        Position written;  // where a glyph written then lands (the last cell scrolls)
    } cases[] = {
        {{0, 0}, {0, 0}, {0, 0}},         {{12, 7}, {12, 7}, {12, 7}},
        {{79, 24}, {79, 24}, {79, 23}},   {{0, -11}, {0, 0}, {0, 0}},
        {{-1, 3}, {0, 3}, {0, 3}},        {{80, 3}, {79, 3}, {79, 3}},
        {{5, 25}, {5, 24}, {5, 24}},      {{-900, -900}, {0, 0}, {0, 0}},
        {{900, 900}, {79, 24}, {79, 23}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.column << "," << c.at.row);
        Screen s;
        s.clear();
        s.place_cursor(c.at);
        EXPECT_EQ(s.cursor(), c.cursor);
        s.write("a");
        EXPECT_EQ(s.cell(c.written.column, c.written.row).glyph, U'a');
        // A cell put outside the screen is dropped; one inside lands.
        s.put(c.at, console::Cell{U'Z', 0, 0x1F, false});
        int zs = 0;
        for (int row = 0; row < console::kRows; ++row) {
            for (int column = 0; column < console::kColumns; ++column)
                zs += s.cell(column, row).glyph == U'Z';
        }
        EXPECT_EQ(zs, c.at == c.cursor ? 1 : 0);
    }
}

TEST(Screen, StandardOutputKeepsTheCellsAttributeAndSendsLfAsCrLf) {
    Screen s;
    s.set_foreground(12);
    s.clear();
    s.set_foreground(15);
    s.move_cursor(3, 1);
    s.write_unattributed("ab\ncd");
    EXPECT_EQ(s.cell(2, 0).glyph, U'a');
    EXPECT_EQ(s.cell(2, 0).attribute, 0x0C);
    EXPECT_EQ(s.cell(0, 1).glyph, U'c');
    EXPECT_EQ(s.cursor(), (Position{2, 1}));
}

// A painter that saw a row's stamp skips that row: no two screens, copies among them, may
// stamp different rows alike, and a copy's rows keep the stamps they were copied with.
// Each pair writes as many bytes, so a count of writes alone would stamp them alike.
// A terminal blanks the other half of a wide character a glyph is written over.
TEST(Screen, WritingOverHalfOfAWideCharacterBlanksTheOtherHalf) {
    for (const int half : {0, 1}) {
        SCOPED_TRACE(half == 0 ? "over its left half" : "over its right half");
        Screen s;
        s.put({3, 0}, console::Cell{U'\u6771', 0, 0x1F});
        s.put({4, 0}, console::Cell{console::kWideTail, 0, 0x1F});
        s.move_cursor(4 + half, 1);
        s.write("x");
        EXPECT_EQ(s.cell(3 + half, 0).glyph, U'x');
        EXPECT_EQ(s.cell(4 - half, 0).glyph, U' ');
        EXPECT_EQ(s.cell(4 - half, 0).attribute, 0x1F);
    }
}

// Five marks, as a cell of libvterm holds; what comes after them is not drawn.
TEST(Screen, ACellKeepsFiveMarksInTheirOrder) {
    console::Marks marks;
    for (char32_t m = U'\u0300'; m < U'\u0305'; ++m)
        EXPECT_TRUE(marks.add(m));
    EXPECT_FALSE(marks.add(U'\u0305'));
    ASSERT_EQ(marks.size(), console::Marks::kCapacity);
    for (std::size_t k = 0; k < marks.size(); ++k)
        EXPECT_EQ(marks[k], U'\u0300' + k);
    EXPECT_FALSE(console::Marks().add(U'\U0001D167')) << "a mark of a higher plane";
}

// What a run of bytes shows as, character by character: U+FFFD for each byte that
// starts no character.
std::vector<char32_t> shown_as(std::string_view bytes) {
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < bytes.size();) {
        const console::Decoded d = console::decode_utf8(bytes.substr(at));
        EXPECT_EQ(d.valid, d.glyph != console::kReplacement || bytes.substr(at, 3) == "\uFFFD");
        out.push_back(d.glyph);
        at += d.length;
    }
    return out;
}

constexpr char32_t kBad = console::kReplacement;

TEST(Utf8, EveryRuleOfDecodingAtItsEdges) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<char32_t> shown;
    } cases[] = {
        {"the last of one byte", "\x7F", {0x7F}},
        {"the first of two", "\xC2\x80", {0x80}},
        {"the last of two", "\xDF\xBF", {0x7FF}},
        {"the first of three", "\xE0\xA0\x80", {0x800}},
        {"the last before the surrogates", "\xED\x9F\xBF", {0xD7FF}},
        {"the first after them", "\xEE\x80\x80", {0xE000}},
        {"the last of three", "\xEF\xBF\xBF", {0xFFFF}},
        {"the first of four", "\xF0\x90\x80\x80", {0x10000}},
        {"the last of all", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"one past the last", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
        {"a lead byte past F4", "\xF5\x80\x80\x80", {kBad, kBad, kBad, kBad}},
        {"the last lead bytes", "\xF7\xF8\xFE\xFF", {kBad, kBad, kBad, kBad}},
        {"C0 lead: an overlong '/'", "\xC0\xAF", {kBad, kBad}},
        {"C1 lead: an overlong DEL", "\xC1\xBF", {kBad, kBad}},
        {"an overlong form of three bytes", "\xE0\x80\xAF", {kBad, kBad, kBad}},
        {"the longest overlong of three bytes", "\xE0\x9F\xBF", {kBad, kBad, kBad}},
        {"an overlong form of four bytes", "\xF0\x8F\xBF\xBF", {kBad, kBad, kBad, kBad}},
        {"the first surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
        {"the last surrogate", "\xED\xBF\xBF", {kBad, kBad, kBad}},
        {"continuation bytes alone", "\x80\xBF", {kBad, kBad}},
        {"a continuation byte missing",
         "\xE6\x9D"
         "a",
         {kBad, kBad, U'a'}},
        {"cut short at the end, two of three", "\xE6\x9D", {kBad, kBad}},
        {"cut short at the end, three of four", "\xF0\x90\x80", {kBad, kBad, kBad}},
        {"cut short at the end, one of two", "\xC3", {kBad}},
        {"U+FFFD itself", "\xEF\xBF\xBD", {kBad}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_as(c.bytes), c.shown);
    }
}

// Whether a read that ends in these bytes must wait for more.
TEST(Utf8, ACharacterCutShortIsToldFromOneThatCannotBe) {
    const struct {
        std::string bytes;
        bool incomplete;
    } cases[] = {
        {"\xC3", true},      {"\xE6\x9D", true},  {"\xF0\x90\x80", true}, {"\xF4\x8F", true},
        {"\xC3\xA9", false}, {"\xC0", false},     {"\xC1", false},        {"\xED\xA0", false},
        {"\xE0\x9F", false}, {"\xF0\x8F", false}, {"\xF4\x90", false},    {"\xF5", false},
        {"\x80", false},     {"a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::incomplete_utf8(c.bytes), c.incomplete)
            << testing::PrintToString(c.bytes);
}

// Written and read back, the characters at the edges of each length.
TEST(Utf8, EachLengthsFirstAndLastCharacterGoesAndComesBack) {
    for (const char32_t g : {0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}) {
        std::string bytes;
        console::append_utf8(bytes, g);
        const console::Decoded d = console::decode_utf8(bytes);
        EXPECT_TRUE(d.valid) << std::hex << static_cast<std::uint32_t>(g);
        EXPECT_EQ(d.glyph, g);
        EXPECT_EQ(d.length, bytes.size());
        EXPECT_EQ(bytes.size(), g < 0x80 ? 1u : g < 0x800 ? 2u : g < 0x10000 ? 3u : 4u);
    }
}

// Every range of marks the model draws over the character before them, from its first
// to its last, and not the code points either side.
TEST(Utf8, EveryRangeOfMarksAtItsEdges) {
    const struct {
        char32_t first;
        char32_t last;
    } ranges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0486}, {0x0488, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},
        {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x0615}, {0x064B, 0x065E},
        {0x0670, 0x0670}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1DC0, 0x1DCA},
        {0x1DFE, 0x1DFF}, {0x20D0, 0x20EF}, {0xFE20, 0xFE23},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<std::uint32_t>(r.first));
        EXPECT_EQ(console::columns_of(r.first), 0);
        EXPECT_EQ(console::columns_of(r.last), 0);
        EXPECT_NE(console::columns_of(r.first - 1), 0);
        EXPECT_NE(console::columns_of(r.last + 1), 0);
    }
}

// The widths at the edges of the combining marks and of the C1 controls.
TEST(Utf8, ColumnsAtTheEdgesOfTheMarksAndTheControls) {
    const struct {
        char32_t glyph;
        int columns;
    } cases[] = {
        {0x7E, 1},   {0x7F, -1},   {0x80, -1},  {0x9F, -1},     {0xA0, 1},   {0x2FF, 1},
        {0x300, 0},  {0x35F, 0},   {0x360, 0},  {0x36F, 0},     {0x370, -1}, {0x4E00, 2},
        {0x9FFF, 2}, {0xA000, -1}, {0xFFFD, 1}, {0x10FFFF, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::columns_of(c.glyph), c.columns)
            << std::hex << static_cast<std::uint32_t>(c.glyph);
}

TEST(Screen, NoTwoScreensStampDifferentRowsAlike) {
    Screen first;
    Screen second;
    first.write("one");
    second.write("two");
    EXPECT_NE(first.row_stamp(0), second.row_stamp(0));

    Screen copy(first);
    EXPECT_EQ(copy.row_stamp(0), first.row_stamp(0));
    copy.write(" copy");
    first.write(" orig");
    EXPECT_NE(copy.row_stamp(0), first.row_stamp(0));

    Screen assigned;
    assigned.write("assigned");
    const std::uint64_t before = assigned.row_stamp(0);
    assigned = second;
    EXPECT_EQ(assigned.row_stamp(0), second.row_stamp(0));
    assigned.write(" here");
    second.write(" there");
    assigned.write(" ");
    EXPECT_NE(assigned.row_stamp(0), second.row_stamp(0));
    EXPECT_NE(assigned.row_stamp(0), before);
}

}  // namespace
