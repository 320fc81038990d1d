// The planner's choices, case by case: a terminal that shows the screen before (painted
// there from nothing, as the painter does), the screen after, and the exact bytes of the
// plan between them. The bytes are fed to libvterm as well, which must then show the
// screen after: no case can expect bytes that paint it wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "console/painter/escape_emitter.hpp"
#include "console/painter/paint_plan.hpp"
#include "console/painter/shadow.hpp"
#include "console/screen/screen.hpp"
#include "tests/support/model_on_screen.hpp"
#include "tests/support/vterm_screen.hpp"

using console::Cell;
using console::Colours;
using console::EscapeEmitter;
using console::kWideTail;
using console::PaintPlanner;
using console::Plan;
using console::Position;
using console::Screen;
using console::Shadow;
using console::Viewport;

namespace {

// The low four bits are the foreground, the next three the background and the top bit blinking:
// 0x1F is foreground 15 on background 1, and 0x87 is 0x07 with the blinking bit set.
constexpr std::uint8_t kGrey = 0x07;         // light grey on black
constexpr std::uint8_t kYellow = 0x0E;       // yellow on black
constexpr std::uint8_t kLightRed = 0x0C;     // light red on black
constexpr std::uint8_t kBlinking = 0x87;     // blinking light grey on black
constexpr std::uint8_t kOnBlue = 0x17;       // light grey on blue
constexpr std::uint8_t kWhiteOnBlue = 0x1F;  // white on blue

// The terminals below are initialised by position, so the order of the fields matters. top and
// left are the first screen row and column shown: with top 5 and 20 rows, screen rows 5 to 24 are
// visible.
struct Terminal {
    int columns = 80;
    int rows = 25;
    int top = 0;
    Colours colours = Colours::ansi16;
    bool newline_returns = false;
    bool erases_in_colour = true;
    int left = 0;
};

Viewport viewport(const Terminal& t) {
    Viewport view;
    view.profile.colours = t.colours;
    view.columns = t.columns;
    view.rows = t.rows;
    view.top = t.top;
    view.left = t.left;
    view.newline_returns = t.newline_returns;
    view.profile.erases_in_colour = t.erases_in_colour;
    return view;
}

// A cell put over half of a wide glyph leaves a blank in its other half, as the line
// editor and a terminal do: no screen holds half a wide glyph.
void put(Screen& screen, Position at, const Cell& cell) {
    // Both neighbours are looked at before the cell is written, as the first check needs the old
    // cell. With a wide glyph in columns 10 and 11, a cell put at 11 blanks 10, and one put at 10
    // blanks 11. The blank takes the new cell's attribute.
    if (screen.cell(at.column, at.row).glyph == kWideTail && at.column > 0)
        screen.put({at.column - 1, at.row}, Cell{U' ', 0, cell.attribute});
    if (at.column + 1 < console::kColumns && screen.cell(at.column + 1, at.row).glyph == kWideTail)
        screen.put({at.column + 1, at.row}, Cell{U' ', 0, cell.attribute});
    screen.put(at, cell);
}

void text(Screen& screen, Position at, std::string_view ascii, std::uint8_t attribute = kGrey) {
    for (char c : ascii) {
        // Text past the last column is dropped; it does not go on in the next row.
        if (at.column >= console::kColumns) break;
        put(screen, at, Cell{static_cast<char32_t>(c), 0, attribute});
        ++at.column;
    }
}

// This can go round put() because it overwrites the whole screen, so no half of a wide glyph is
// left at the end.
void fill(Screen& screen, Cell cell) {
    for (int row = 0; row < console::kRows; ++row) {
        for (int column = 0; column < console::kColumns; ++column)
            screen.put({column, row}, cell);
    }
}

// The column must not be the last one, as the tail goes to its right. Putting a blank there first
// clears the tail of a glyph that began in that column: with wide glyphs at 10 and 12, a new one
// at 11 leaves blanks at 10 and 13.
void wide(Screen& screen, Position at, char32_t glyph) {
    put(screen, at, Cell{glyph, 0, kGrey});
    put(screen, {at.column + 1, at.row}, Cell{U' ', 0, kGrey});
    screen.put({at.column + 1, at.row}, Cell{kWideTail, 0, kGrey});
}

// Escape sequences and controls spelt out, so a failure shows which bytes differ.
std::string legible(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xE6 would be negative, pass for a control and give
        // a negative index into kHex.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) {
            out += "\\e";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\b') {
            out += "\\b";
        } else if (b < 0x20 || b >= 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// The bytes as the terminal gets them: where the tty returns on a line feed, it sends
// CR LF for LF.
std::string as_sent(std::string_view bytes, bool newline_returns) {
    std::string out;
    for (char c : bytes) {
        if (c == '\n' && newline_returns) out += '\r';
        out += c;
    }
    return out;
}

// A terminal the planner paints as the painter does: each plan emitted, fed to libvterm
// and taken into the shadow.
class PlannedTerminal {
  public:
    explicit PlannedTerminal(const Terminal& t) : view_(viewport(t)), vt_(t.columns, t.rows) {}

    // Plans from what the shadow holds, feeds the result to the emulated terminal, then updates
    // the shadow so that the next plan starts from what is now shown. The bytes returned are the
    // emitter's own, before as_sent() adds any CR.
    std::string paint(const Screen& screen) {
        const Plan plan = planner_.update(shadow_, screen, view_);
        // The emitter is made anew for each paint, so what is known from the last one, such as the
        // colours set, has to come through the planner and the shadow.
        const std::string bytes = EscapeEmitter(view_).emit(plan.steps);
        const std::string sent = as_sent(bytes, view_.newline_returns);
        // The cost counts the bytes after the tty's change: where it returns on a line feed, a
        // lone LF costs two.
        EXPECT_EQ(plan.cost, sent.size()) << "the plan's cost is not what it sends";
        if (view_.profile.erases_in_colour) {
            vt_.feed(sent);
        } else {
            feed_erasing_in_default(sent);
        }
        shadow_.take(plan.shown);
        shadow_.remember_stamps(screen, view_.top, view_.visible_rows());
        return bytes;
    }

    // As after a stop or Ctrl-L: the next plan paints everything.
    void forget() { shadow_.forget(); }

    // An empty result means that the emulated terminal matches the screen.
    std::string difference_from(const Screen& screen) const {
        return difference(vt_, screen, view_.profile.colours, view_.columns, view_.rows, view_.top,
                          view_.left);
    }

  private:
    // libvterm erases in the background set, as most terminals do: where the terminal
    // erases in its own, an erase shows the same there only when that is the one set.
    void feed_erasing_in_default(std::string_view sent) {
        for (const ErasePen& erase : feed_reading_pens_at_erases(vt_, sent))
            EXPECT_EQ(erase.pen.background, ShownColour{})
                << "an erase in a colour at byte " << erase.at << ": "
                << legible(sent.substr(erase.at, erase.end - erase.at));
    }

    Viewport view_;
    PaintPlanner planner_;
    // What the planner takes the terminal to show, while vt_ is what the bytes really made of it.
    // A new shadow knows nothing, which is why a case without a screen before gets a full paint.
    Shadow shadow_;
    VtermScreen vt_;
};

struct Case {
    const char* name;
    Terminal terminal;
    // Drawn on a blank screen with the cursor at the top left and painted first; left
    // out, the terminal's content is not known.
    std::function<void(Screen&)> before;
    // Applied on top of the screen before, whose cursor stays where it was unless this places it
    // anew.
    std::function<void(Screen&)> change;
    // As emitted, so a line feed stands alone here even for a tty that returns on it.
    std::string bytes;
};

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int n = 0; n < times; ++n)
        out += piece;
    return out;
}

std::string rows_written_after(std::string_view first) {
    // The text must not be longer than 80 bytes, or the unsigned subtraction would wrap. "Hi" is
    // followed by 78 blanks.
    std::string out = std::string(first) + std::string(80 - first.size(), ' ');
    for (int row = 2; row <= 25; ++row)
        out += "\x1b[" + std::to_string(row) + "H" + std::string(80, ' ');
    // The closing move is fixed at column 3, where the cursor stands after a text of two
    // characters.
    return out + "\x1b[1;3H";
}

const Terminal kStandard;
const Terminal kWide{120, 40};
const Terminal kNarrow{60, 25};
// The same, showing the screen's columns from 20 on: the cursor went right.
const Terminal kNarrowFrom20{60, 25, 0, Colours::ansi16, false, true, 20};
const Terminal kShort{80, 20, 5};
const Terminal kReturning{80, 25, 0, Colours::ansi16, true};
const Terminal kTruecolour{80, 25, 0, Colours::truecolor};
// GNU screen: erases in the terminal's own background, whatever colour is set.
const Terminal kScreenMultiplexer{80, 25, 0, Colours::ansi16, false, false};

// Not the same as a null `before`: this one has a blank screen painted first, so the terminal's
// content is known.
void nothing(Screen&) {}

void alphabet_on_row_3(Screen& s) {
    text(s, {0, 3}, "abcdefghijklmnopqrstuvwxyz");
}

void every_row_full(Screen& s) {
    for (int row = 0; row < console::kRows; ++row)
        text(s, {0, row}, std::string(console::kColumns, 'x'));
}

// Positions in the screen are column first and count from 0; those in the escape sequences are row
// first and count from 1. Thus {10, 5} becomes ESC[6;11H.
const Case kCases[] = {
    // Cursor moves.
    {"one changed cell: the shortest move there is the absolute one", kStandard, nothing,
     [](Screen& s) {
         text(s, {10, 5}, "X");
         // The cursor is placed where writing the X leaves it, so the expected bytes need no
         // closing move. Many cases below do the same.
         s.place_cursor({11, 5});
     },
     "\x1b[6;11HX"},
    {"the cursor alone, a row down to its start: a line feed and a return", kStandard,
     [](Screen& s) {
         s.place_cursor({5, 5});
     },
     [](Screen& s) {
         s.place_cursor({0, 6});
     },
     "\n\r"},
    {"the same where the tty returns on a line feed: the feed alone", kReturning,
     [](Screen& s) {
         s.place_cursor({5, 5});
     },
     [](Screen& s) {
         s.place_cursor({0, 6});
     },
     "\n"},
    {"the cursor alone, eleven rows up in its column: up", kStandard,
     [](Screen& s) {
         s.place_cursor({40, 20});
     },
     [](Screen& s) {
         // From row 20 to row 9 is eleven up, ESC[11A. Going to the row, ESC[10d, would take five
         // bytes as well.
         s.place_cursor({40, 9});
     },
     "\x1b[11A"},
    {"the cursor alone, to the top row in its column: to the row", kStandard,
     [](Screen& s) {
         s.place_cursor({40, 20});
     },
     [](Screen& s) {
         // Row 1 is the default and can be left out, so ESC[d takes three bytes where ESC[20A
         // would take five.
         s.place_cursor({40, 0});
     },
     "\x1b[d"},
    {"the cursor alone, three columns on over text: the text written again", kStandard,
     [](Screen& s) {
         text(s, {0, 0}, "abcdef");
         s.place_cursor({1, 0});
     },
     [](Screen& s) {
         // Writing "bcd" takes three bytes; ESC[3C and ESC[5G take four each.
         s.place_cursor({4, 0});
     },
     "bcd"},
    {"the cursor on the last column is not trusted: the next move is absolute", kStandard, nothing,
     [](Screen& s) {
         // After a glyph in the last column a terminal may hold the cursor there with a wrap
         // pending, so a move relative to it could go astray. The four bytes of ESC[2H are spent
         // although CR LF would be two.
         text(s, {79, 0}, "A");
         text(s, {0, 1}, "B");
         s.place_cursor({1, 1});
     },
     "\x1b[80GA\x1b[2HB"},

    // Runs of changes on one row.
    {"two unchanged cells between changes are written rather than moved over", kStandard,
     alphabet_on_row_3,
     [](Screen& s) {
         // The cells between hold "cd", two bytes, against four for the shortest move.
         text(s, {1, 3}, "B");
         text(s, {4, 3}, "E");
         s.place_cursor({5, 3});
     },
     "\x1b[4;2HBcdE"},
    {"five unchanged cells between changes are moved over", kStandard, alphabet_on_row_3,
     [](Screen& s) {
         text(s, {1, 3}, "B");
         text(s, {7, 3}, "H");
         s.place_cursor({8, 3});
     },
     // Forward or to the column cost the same: the column is the first way weighed.
     "\x1b[4;2HB\x1b[8GH"},
    {"a move forward from column 11: shorter than one to the column", kStandard, alphabet_on_row_3,
     [](Screen& s) {
         // Five columns on, ESC[5C takes four bytes; ESC[17G would take five, and so would writing
         // the letters l to p again.
         text(s, {10, 3}, "K");
         text(s, {16, 3}, "Q");
         s.place_cursor({17, 3});
     },
     "\x1b[4;11HK\x1b[5CQ"},
    {"unchanged cells in other colours are moved over, however few", kStandard,
     [](Screen& s) {
         alphabet_on_row_3(s);
         text(s, {2, 3}, "c", kYellow);
     },
     [](Screen& s) {
         // Writing the yellow c again would need a colour change there and another back, which
         // costs more than the four bytes of the move.
         text(s, {1, 3}, "B");
         text(s, {4, 3}, "E");
         s.place_cursor({5, 3});
     },
     "\x1b[4;2HB\x1b[5GE"},

    // Blanks: erased or written.
    {"a row cleared to its end: erased to the end of the line", kStandard,
     [](Screen& s) {
         text(s, {0, 2}, "abcdefghijklmnopqrstuvwx");
     },
     [](Screen& s) {
         // Columns 5 to 23 change and the rest of the row is blank already, so three bytes of
         // ESC[K do for 19 blanks. An erase leaves the cursor where it is, so no move follows.
         text(s, {5, 2}, std::string(19, ' '));
         s.place_cursor({5, 2});
     },
     "\x1b[3;6H\x1b[K"},
    {"three cells cleared: written as blanks, cheaper than any erase", kStandard,
     [](Screen& s) {
         text(s, {0, 2}, "abcXYZ");
     },
     [](Screen& s) {
         // The next text would be erased as well by ESC[K if any followed; by count, ESC[3X takes
         // four bytes against three blanks, which also bring the cursor to column 3.
         text(s, {0, 2}, "   ");
         s.place_cursor({3, 2});
     },
     "\n\n   "},
    {"cells cleared before text that stays: erased by count", kStandard,
     [](Screen& s) {
         text(s, {0, 2}, "abcdefghijklmnopqrstuvwxyz");
     },
     [](Screen& s) {
         text(s, {2, 2}, std::string(10, ' '));
         s.place_cursor({2, 2});
     },
     "\x1b[3;3H\x1b[10X"},
    {"on a terminal wider than the screen a row's end is erased by count", kWide,
     [](Screen& s) {
         text(s, {0, 2}, "abcdefghijklmnopqrstuvwx");
     },
     [](Screen& s) {
         // ESC[K would go on past column 80 into the part of the terminal that the screen does not
         // cover, so the erase is held to 19 cells.
         text(s, {5, 2}, std::string(19, ' '));
         s.place_cursor({5, 2});
     },
     "\x1b[3;6H\x1b[19X"},

    // The whole screen.
    {"every row changed: the display erased and the little text left written", kStandard,
     every_row_full,
     [](Screen& s) {
         fill(s, Cell{U' ', 0, kGrey});
         text(s, {0, 0}, "Hi");
         s.place_cursor({2, 0});
     },
     "\x1b[2JHi"},
    {"the display erased in the background of its bottom right cell", kStandard, every_row_full,
     [](Screen& s) {
         // An erase uses only the background, so ESC[44m has to come before it. The white
         // foreground is set later, when there is a glyph to show it.
         fill(s, Cell{U' ', 0, kWhiteOnBlue});
         text(s, {0, 0}, "Hi", kWhiteOnBlue);
         s.place_cursor({2, 0});
     },
     "\x1b[44m\x1b[2J\x1b[97mHi"},
    {"two rows of many changed: each erased in place, the display kept", kStandard, every_row_full,
     [](Screen& s) {
         // Ten bytes in all. Erasing the display would be shorter at first, but the other 23 rows
         // of text would have to be written again. The first erase leaves the cursor in column 0,
         // so a line feed is enough to reach the second row.
         text(s, {0, 0}, std::string(console::kColumns, ' '));
         text(s, {0, 1}, std::string(console::kColumns, ' '));
         s.place_cursor({0, 0});
     },
     "\x1b[K\n\x1b[K\x1b[H"},
    {"a terminal not known that fits: erased in the screen's colours", kStandard, nullptr,
     [](Screen& s) {
         // With nothing known, the colours are set in full after a reset, and the cursor is sent
         // home before the text.
         text(s, {0, 0}, "Hi");
         s.place_cursor({2, 0});
     },
     "\x1b[0;37;40m\x1b[2J\x1b[HHi"},
    {"a larger terminal not known: erased in its own colours, the screen's cells erased by "
     "count",
     kWide, nullptr,
     [](Screen& s) {
         // The first row erases the 78 cells after "Hi". Its move down needs a CR as the cursor is
         // in column 2; the later ones start in column 0 and need only the line feed. That makes 1
         // + 1 + 23 = 25 rows.
         text(s, {0, 0}, "Hi");
         s.place_cursor({2, 0});
     },
     "\x1b[m\x1b[H\x1b[2J\x1b[0;37;40mHi\x1b[78X\n\r\x1b[80X" + repeated("\n\x1b[80X", 23) +
         "\x1b[1;3H"},

    // Colours.
    {"only the foreground changes: its code alone", kStandard,
     [](Screen& s) {
         text(s, {0, 0}, "A");
         s.place_cursor({1, 0});
     },
     [](Screen& s) {
         text(s, {0, 0}, "A", kLightRed);
     },
     "\r\x1b[91mA"},
    {"the same in 24-bit colour", kTruecolour,
     [](Screen& s) {
         text(s, {0, 0}, "A");
         s.place_cursor({1, 0});
     },
     [](Screen& s) {
         text(s, {0, 0}, "A", kLightRed);
     },
     "\r\x1b[38;2;255;85;85mA"},
    {"only blinking changes: its code alone", kStandard,
     [](Screen& s) {
         text(s, {0, 0}, "A");
         s.place_cursor({1, 0});
     },
     [](Screen& s) {
         text(s, {0, 0}, "A", kBlinking);
     },
     "\r\x1b[5mA"},
    {"a blank's background changes: the background alone", kStandard, nothing,
     [](Screen& s) {
         text(s, {5, 0}, " ", kOnBlue);
         s.place_cursor({6, 0});
     },
     "\x1b[6G\x1b[44m "},

    // A terminal that erases in its own background: blanks in any other are written.
    {"erasing in its own background: cells cleared before text written as blanks",
     kScreenMultiplexer,
     [](Screen& s) {
         text(s, {0, 2}, "abcdefghijklmnopqrstuvwxyz");
     },
     [](Screen& s) {
         // Even grey blanks are written here, because their black background is a colour set with
         // code 40 and not the terminal's own. Writing moves the cursor to column 12, so ESC[3G
         // brings it back, which the erase by count did not need.
         text(s, {2, 2}, std::string(10, ' '));
         s.place_cursor({2, 2});
     },
     "\x1b[3;3H" + std::string(10, ' ') + "\x1b[3G"},
    {"erasing in its own background: a row cleared to its end written as blanks",
     kScreenMultiplexer,
     [](Screen& s) {
         text(s, {0, 2}, "abcdefghijklmnopqrstuvwx");
     },
     [](Screen& s) {
         text(s, {5, 2}, std::string(19, ' '));
         s.place_cursor({5, 2});
     },
     "\x1b[3;6H" + std::string(19, ' ') + "\x1b[6G"},
    {"erasing in its own background: blue blanks written", kScreenMultiplexer, nothing,
     [](Screen& s) {
         text(s, {5, 0}, std::string(20, ' '), kOnBlue);
         s.place_cursor({25, 0});
     },
     "\x1b[6G\x1b[44m" + std::string(20, ' ')},
    {"erasing in its own background: a cleared screen written cell by cell", kScreenMultiplexer,
     every_row_full,
     [](Screen& s) {
         fill(s, Cell{U' ', 0, kGrey});
         text(s, {0, 0}, "Hi");
         s.place_cursor({2, 0});
     },
     rows_written_after("Hi")},
    {"erasing in its own background, not known: erased in its colours, then every cell",
     kScreenMultiplexer, nullptr,
     [](Screen& s) {
         // The first erase leaves the terminal's own background in the cells, so the blanks of the
         // screen still have to be written in its black.
         text(s, {0, 0}, "Hi");
         s.place_cursor({2, 0});
     },
     "\x1b[m\x1b[2J\x1b[H\x1b[0;37;40m" + rows_written_after("Hi")},

    // Wide glyphs and terminals of other sizes.
    {"a wide glyph: written once, the cursor two columns on", kStandard, nothing,
     [](Screen& s) {
         // U+6771 is three bytes in UTF-8. Its tail has no bytes of its own, as the glyph fills
         // both columns.
         wide(s, {10, 0}, U'\u6771');
         s.place_cursor({12, 0});
     },
     "\x1b[11G\xE6\x9D\xB1"},
    {"a wide glyph the terminal's right edge cuts: a blank there", kNarrow, nothing,
     [](Screen& s) {
         // Screen column 59 is the terminal's last, and the glyph's tail would fall outside, so a
         // blank stands in for it. The move after it is absolute because the cursor is on the last
         // column.
         wide(s, {59, 0}, U'\u6771');
         s.place_cursor({0, 1});
     },
     "\x1b[60G \x1b[2H"},
    {"showing from column 20: a cell there goes to the terminal's first column", kNarrowFrom20,
     nothing,
     [](Screen& s) {
         // Screen column 20 is the terminal's column 1, so 79 becomes 79 - 20 + 1 = 60 and the
         // cursor's 30 becomes 11. The Z in column 5 is left of the part shown and sends nothing.
         text(s, {20, 2}, "X");
         text(s, {79, 3}, "Y");
         text(s, {5, 3}, "Z");
         s.place_cursor({30, 2});
     },
     "\n\nX\n\x1b[60GY\x1b[3;11H"},
    {"a wide glyph the terminal's left edge cuts: a blank there", kNarrowFrom20,
     [](Screen& s) {
         text(s, {20, 0}, "abc");
         s.place_cursor({0, 1});
     },
     [](Screen& s) {
         // Only the tail, in column 20, is in view, so the blank takes the place of the "a". The
         // cursor's column 0 lies left of the view, and it ends up in the terminal's first column.
         wide(s, {19, 0}, U'\u6771');
         s.place_cursor({0, 1});
     },
     "\x1b[H \n\r"},
    {"a terminal of fewer rows: rows above the ones shown are not painted", kShort,
     [](Screen& s) {
         s.place_cursor({0, 24});
     },
     [](Screen& s) {
         // With top 5 the Y in row 2 is out of view. The X in row 10 goes to terminal row 10 - 5 +
         // 1 = 6, and the cursor, still in row 24, to row 20.
         text(s, {0, 2}, "Y");
         text(s, {3, 10}, "X");
     },
     "\x1b[6;4HX\x1b[20H"},
};

class PlannerChooses : public ::testing::TestWithParam<Case> {};

TEST_P(PlannerChooses, TheFewestBytes) {
    const Case& c = GetParam();
    PlannedTerminal terminal(c.terminal);
    Screen screen;
    if (c.before) {
        c.before(screen);
        terminal.paint(screen);
        // If the terminal does not show the screen before, the bytes of the change prove nothing,
        // so the case stops here.
        ASSERT_EQ(terminal.difference_from(screen), "") << "the screen before";
    }
    c.change(screen);
    EXPECT_EQ(legible(terminal.paint(screen)), legible(c.bytes));
    EXPECT_EQ(terminal.difference_from(screen), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlannerChooses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and wants each to be unique. The index sees to that even
                             // where two names begin alike; the first case becomes
                             // 0_onechangedcelltheshortestmovethereisthea.
                             std::string name;
                             for (char ch : std::string_view(info.param.name)) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             }
                             return std::to_string(info.index) + "_" + name.substr(0, 40);
                         });

// Random cells of every kind (wide glyphs, marks, blanks in other colours) and random
// cursor places: each plan costs what it sends and leaves the terminal showing the screen.
TEST(PlanCost, IsWhatThePlanSends) {
    const Terminal terminals[] = {kStandard,
                                  kWide,
                                  kNarrow,
                                  kShort,
                                  kReturning,
                                  kTruecolour,
                                  kScreenMultiplexer,
                                  {80, 25, 0, Colours::none},
                                  {120, 40, 0, Colours::ansi16, false, false},
                                  // Narrower: the columns shown from the middle of the screen
                                  {60, 25, 0, Colours::ansi16, false, true, 20},
                                  {40, 10, 12, Colours::ansi16, true, true, 33}};
    for (const Terminal& t : terminals) {
        SCOPED_TRACE(std::to_string(t.columns) + "x" + std::to_string(t.rows) + " from row " +
                     std::to_string(t.top) + ", column " + std::to_string(t.left));
        // The seed is fixed and set again for each terminal, so the same build reaches a failing
        // step again.
        std::mt19937 random(7);
        auto pick = [&random](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        PlannedTerminal terminal(t);
        Screen screen;
        for (int step = 0; step < 300; ++step) {
            const auto attribute = static_cast<std::uint8_t>(pick(4) == 0 ? pick(256) : kGrey);
            // The last column is left out, so that a wide glyph has room for its tail.
            const Position at{pick(console::kColumns - 1), pick(console::kRows)};
            switch (pick(6)) {
                case 0:
                    wide(screen, at, U'\u6771');
                    break;
                case 1:
                    put(screen, at, Cell{U'e', U'\u0301', attribute});
                    break;
                case 2:
                    text(screen, {0, at.row}, std::string(static_cast<std::size_t>(pick(80)), ' '),
                         attribute);
                    break;
                case 3:
                    if (pick(10) == 0) fill(screen, Cell{U' ', 0, attribute});
                    break;
                default:
                    text(screen, at, std::string(static_cast<std::size_t>(pick(8)), 'a' + pick(26)),
                         attribute);
            }
            // The row is kept within the rows shown: 5 to 24 for the terminal that starts at row
            // 5, 12 to 21 for the last in the list. The column is free and may lie outside the
            // view.
            screen.place_cursor({pick(console::kColumns), t.top + pick(std::min(t.rows, 25))});
            if (pick(30) == 0) terminal.forget();
            // About two steps in three go unpainted, so a plan often has several changes to deal
            // with at once. A forget() in such a step holds until the next paint.
            if (pick(3) != 0) continue;
            terminal.paint(screen);
            // Stops at the first mismatch, since later steps paint on top of what this one left.
            ASSERT_EQ(terminal.difference_from(screen), "") << "step " << step;
        }
    }
}

}  // namespace
