// The painter's bytes fed into a real terminal emulator must leave it showing exactly
// the screen model: every cell's glyph and colours, and the cursor.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/input/line_editor.hpp"
#include "console/painter/painter.hpp"
#include "console/painter/terminal_profile.hpp"
#include "console/screen/screen.hpp"
#include "tests/support/menu_screen.hpp"
#include "tests/support/model_on_screen.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/vterm_screen.hpp"

using console::Cell;
using console::Charset;
using console::Colours;
using console::Painter;
using console::Screen;
using console::TerminalProfile;

namespace {

TerminalProfile profile(Colours colours, Charset charset = Charset::utf8) {
    TerminalProfile p;
    p.colours = colours;
    p.charset = charset;
    return p;
}

void expect_shows(const VtermScreen& vt, const Screen& screen, Colours colours, int columns = 80,
                  int rows = 25, int top = 0, int left = 0) {
    ASSERT_EQ(difference(vt, screen, colours, columns, rows, top, left), "");
}

bool has_colour_sequence(const std::string& bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = csi_final(bytes, at);
        if (end < bytes.size() && bytes[end] == 'm') return true;
    }
    return false;
}

const std::string kLong(70, 'L');

class EveryColourMode : public ::testing::TestWithParam<Colours> {};

TEST_P(EveryColourMode, MenuShowsAsTheModelHoldsIt) {
    Screen screen = menu_screen();
    Painter painter(profile(GetParam()));
    VtermScreen vt(80, 25);
    const std::string bytes = painter.update(screen);
    vt.feed(bytes);
    expect_shows(vt, screen, GetParam());
    EXPECT_EQ(vt.row_text(7), "                1. Create Actual KOVA.CFG File");
    EXPECT_EQ(has_colour_sequence(bytes), GetParam() != Colours::none);
}

// Random console operations, painted now and then, with typed lines echoed by the
// emulator as a terminal in line mode would.
TEST_P(EveryColourMode, RandomOperationsStayInStep) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&random](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        Screen screen;
        Painter painter(profile(GetParam()));
        VtermScreen vt(80, 25);
        for (int step = 0; step < 400; ++step) {
            switch (pick(9)) {
                case 0:
                    if (pick(8) == 0) screen.clear();
                    break;
                case 1:
                    screen.set_foreground(pick(16) | (pick(6) == 0 ? 0x80 : 0));
                    break;
                case 2:
                    screen.set_background(pick(8));
                    break;
                case 3:
                    screen.move_cursor(pick(84), pick(28));
                    break;
                case 4:
                    screen.write_unattributed(pick(2) ? "ab\ncd" : "x");
                    break;
                default: {
                    std::string text;
                    for (int n = pick(120); n > 0; --n) {
                        const int kind = pick(20);
                        text.push_back(kind == 0   ? '\n'
                                       : kind == 1 ? '\r'
                                       : kind < 5  ? static_cast<char>(0x80 + pick(128))
                                                   : static_cast<char>(' ' + pick(95)));
                    }
                    screen.write(text);
                }
            }
            if (pick(10) != 0) continue;
            vt.feed(painter.update(screen));
            ASSERT_NO_FATAL_FAILURE(expect_shows(vt, screen, GetParam()));
            if (pick(2) != 0) continue;
            // An answer typed and edited at the cursor: wide characters and marks, wraps
            // at the last column, scrolls at the last row.
            console::LineEditor editor(screen, true, false);
            editor.begin();
            for (int key = pick(12); key > 0; --key) {
                const std::string_view pieces[] = {
                    "ab",  "\xE6\x9D\xB1",          "e\xCC\x81",
                    "w w", std::string_view(kLong), "a\u0301\u0323\u0308\u030A\u036F\u0300"};
                switch (pick(6)) {
                    case 0:
                        editor.press(console::Key::left);
                        break;
                    case 1:
                        editor.press(console::Key::backspace);
                        break;
                    default:
                        editor.press(console::Key::text, pieces[pick(std::size(pieces))]);
                }
            }
            if (pick(2) == 0) editor.press(console::Key::enter);
            vt.feed(painter.update(screen));
            ASSERT_NO_FATAL_FAILURE(expect_shows(vt, screen, GetParam()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, EveryColourMode,
                         ::testing::Values(Colours::ansi16, Colours::truecolor, Colours::none));

TEST(Painter, SendsNothingWhenNothingChangedAndLittleForOneCell) {
    Screen screen = menu_screen();
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen));
    EXPECT_EQ(painter.update(screen), "");
    screen.move_cursor(5, 12);
    screen.write("Q");
    const std::string bytes = painter.update(screen);
    EXPECT_LT(bytes.size(), 20u);
    vt.feed(bytes);
    expect_shows(vt, screen, Colours::ansi16);
}

TEST(Painter, ControlGlyphsNeverReachTheTerminalAsControls) {
    Screen screen;
    screen.clear();
    std::string controls;
    for (int b = 1; b < 32; ++b) {
        if (b != '\r' && b != '\n') controls.push_back(static_cast<char>(b));
    }
    controls.push_back('\x7F');
    screen.write(controls);
    Painter painter(profile(Colours::ansi16));
    const std::string bytes = painter.update(screen);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b == 0x1B || b == '\r' || b == '\n') continue;
        EXPECT_GE(b, 0x20) << "control byte " << int{b} << " at " << at;
        EXPECT_NE(b, 0x7F);
    }
    VtermScreen vt(80, 25);
    vt.feed(bytes);
    expect_shows(vt, screen, Colours::ansi16);
    EXPECT_EQ(vt.cell(0, 0).glyph, U'\u263A');
    EXPECT_EQ(vt.cell(29, 0).glyph, U'\u2302');
}

// A cell's marks go out in order after its glyph, and a change in any one of them,
// the last too, paints the cell again.
TEST(Painter, EveryMarkOfACellIsDrawnAndAChangeInAnyRepaintsIt) {
    const char32_t marks[] = {U'\u0301', U'\u0323', U'\u0308', U'\u030A', U'\u036F'};
    auto with_marks = [&](std::size_t changed) {
        Cell cell{U'a', 0, 0x07};
        for (std::size_t k = 0; k < std::size(marks); ++k)
            cell.marks.add(k == changed ? U'\u0300' : marks[k]);
        return cell;
    };
    Screen screen;
    screen.clear();
    screen.put({3, 4}, with_marks(std::size(marks)));
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen));
    expect_shows(vt, screen, Colours::ansi16);
    EXPECT_EQ(vt.row_text(4), "   a\u0301\u0323\u0308\u030A\u036F");
    for (std::size_t changed = 0; changed < std::size(marks); ++changed) {
        SCOPED_TRACE("mark " + std::to_string(changed + 1) + " changed");
        screen.put({3, 4}, with_marks(changed));
        const std::string bytes = painter.update(screen);
        EXPECT_NE(bytes, "");
        vt.feed(bytes);
        expect_shows(vt, screen, Colours::ansi16);
    }
}

TEST(Painter, CharsetsOfOtherTerminals) {
    Screen screen;
    screen.clear();
    screen.write("\xDA\xC4\xBF\xB3\x82");
    const std::string cp437 = Painter(profile(Colours::none, Charset::cp437)).update(screen);
    EXPECT_NE(cp437.find("\xDA\xC4\xBF\xB3\x82"), std::string::npos);
    const std::string ascii = Painter(profile(Colours::none, Charset::ascii)).update(screen);
    EXPECT_NE(ascii.find("+-+|?"), std::string::npos);
}

TEST(Painter, TypedTextSurvivesARepaint) {
    Screen screen;
    screen.set_background(1);
    screen.clear();
    screen.write("? ");
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen));
    console::LineEditor editor(screen, true, false);
    editor.begin();
    editor.press(console::Key::text,
                 "\xC3\xA9\xC3\x9F\xE6\x9D\xB1"
                 "e\xCC\x81");
    painter.invalidate();
    VtermScreen fresh(80, 25);
    fresh.feed(painter.update(screen));
    expect_shows(fresh, screen, Colours::ansi16);
    EXPECT_EQ(fresh.row_text(0), "? \u00E9\u00DF\u6771e\u0301");
}

// In a locale of another 8-bit character set the typed bytes are that set's characters:
// the terminal gets them back as typed, never as UTF-8 or a stand-in.
TEST(Painter, TypedBytesOfAnotherCharacterSetGoBackAsTyped) {
    Screen screen;
    screen.clear();
    Painter painter(profile(Colours::none, Charset::ascii));
    painter.update(screen);
    console::LineEditor editor(screen, false, false);
    editor.begin();
    editor.press(console::Key::text, "\xE9t\xE9");
    EXPECT_NE(painter.update(screen).find("\xE9t\xE9"), std::string::npos);
    painter.invalidate();  // a repaint sends them again as they are
    EXPECT_NE(painter.update(screen).find("\xE9t\xE9"), std::string::npos);
}

// Except 0x80 to 0x9F, which would reach the terminal as C1 controls (0x9B is CSI):
// from its first to its last they go out as '?', and the bytes either side as typed.
TEST(Painter, TypedBytesOfTheC1RangeNeverReachTheTerminal) {
    Screen screen;
    screen.clear();
    Painter painter(profile(Colours::none, Charset::ascii));
    painter.update(screen);
    console::LineEditor editor(screen, false, false);
    editor.begin();
    editor.press(console::Key::text, "~\x80\x9B\x9F\xA0\xFF");
    const std::string bytes = painter.update(screen);
    EXPECT_NE(bytes.find("~???\xA0\xFF"), std::string::npos);
    for (const char c1 : {'\x80', '\x9B', '\x9F'})
        EXPECT_EQ(bytes.find(c1), std::string::npos) << std::hex << (c1 & 0xFF);
}

TEST(Painter, DumbTerminalGetsPlainTextOnly) {
    Screen screen = menu_screen();
    TerminalProfile dumb;
    dumb.escapes = false;
    dumb.colours = Colours::none;
    Painter painter(dumb);
    std::string bytes = painter.update(screen);
    screen.clear();
    screen.write_unattributed("Returning To Your Environment\n");
    bytes += painter.update(screen);
    bytes += painter.farewell();
    EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
    EXPECT_NE(bytes.find("3. Exit To Your Environment\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("ENTER A NUMBER ->"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nReturning To Your Environment"), std::string::npos);
}

TEST(Painter, LargerTerminalShowsTheScreenAtItsTopLeft) {
    Screen screen = menu_screen();
    Painter painter(profile(Colours::ansi16), 120, 40);
    VtermScreen vt(120, 40);
    vt.feed("some old text far right and below" + std::string(100, 'x'));
    vt.feed(painter.update(screen));
    expect_shows(vt, screen, Colours::ansi16, 80, 25);
    for (int row = 0; row < 40; ++row) {
        for (int column = row < 25 ? 80 : 0; column < 120; ++column) {
            ASSERT_EQ(vt.cell(column, row).glyph, U' ') << column << "," << row;
        }
    }
}

TEST(Painter, SmallerTerminalFollowsTheCursorRow) {
    Screen screen = menu_screen();
    screen.move_cursor(1, 25);
    screen.write("bottom row text");
    Painter painter(profile(Colours::ansi16), 60, 20);
    VtermScreen vt(60, 20);
    vt.feed(painter.update(screen));
    ASSERT_EQ(vt.cursor_row(), 19);
    EXPECT_EQ(vt.row_text(19), "bottom row text");
    expect_shows(vt, screen, Colours::ansi16, 60, 20, 5);
    // Back at the top, the top shows again.
    screen.move_cursor(1, 1);
    vt.feed(painter.update(screen));
    expect_shows(vt, screen, Colours::ansi16, 60, 20, 0);
}

// Across, the columns shown keep still while the cursor stays 8 columns from the sides
// (the screen's own sides excepted), and jump to put it half the terminal's width in. On
// another row they start again from the left edge.
TEST(Painter, NarrowerTerminalFollowsTheCursorColumn) {
    Screen screen = menu_screen();
    Painter painter(profile(Colours::ansi16), 40, 10);
    VtermScreen vt(40, 10);
    const struct {
        int column;  // the screen's, from 0
        int row;
        int left;  // the first column shown
    } moves[] = {{0, 3, 0},   {31, 3, 0},  {32, 3, 12}, {43, 3, 12}, {44, 3, 24}, {79, 3, 40},
                 {48, 3, 40}, {47, 3, 27}, {35, 3, 27}, {34, 3, 14}, {5, 3, 0},   {40, 3, 20},
                 {30, 4, 0},  {60, 4, 40}, {60, 5, 40}, {20, 6, 0}};
    for (const auto& m : moves) {
        SCOPED_TRACE("column " + std::to_string(m.column) + ", row " + std::to_string(m.row));
        screen.place_cursor({m.column, m.row});
        vt.feed(painter.update(screen));
        EXPECT_EQ(vt.cursor_column(), m.column - m.left);
        expect_shows(vt, screen, Colours::ansi16, 40, 10, 0, m.left);
    }
}

// The shape is sent where the model's differs from the terminal's: again once the
// terminal lost what it showed (a stop, in whose farewell it got its own back), and the
// terminal's own in the farewell.
TEST(Painter, TheCursorsShapeIsSetAgainOnceTheTerminalLostIt) {
    Screen screen = menu_screen();
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen));
    screen.set_cursor_shape(console::CursorShape::overwriting);
    const std::string set = painter.update(screen);
    EXPECT_NE(set.find("\x1b[4 q"), std::string::npos);
    vt.feed(set);
    EXPECT_EQ(vt.cursor_shape(), "steady underline");
    EXPECT_EQ(painter.update(screen), "");
    vt.feed(painter.farewell());
    EXPECT_EQ(vt.cursor_shape(), "blinking block");
    painter.invalidate();
    vt.feed(painter.update(screen));
    EXPECT_EQ(vt.cursor_shape(), "steady underline");
    screen.set_cursor_shape(console::CursorShape::terminal_own);
    vt.feed(painter.update(screen));
    EXPECT_EQ(vt.cursor_shape(), "blinking block");
    EXPECT_EQ(painter.farewell().find(" q"), std::string::npos);
}

// An 80x24 terminal, as xterm starts, or a larger one: a typed key costs a few bytes,
// never a repaint.
TEST(Painter, TypingOnATerminalOfAnotherSizeSendsOnlyTheKey) {
    for (const auto& [columns, rows] : {std::pair{80, 24}, std::pair{120, 40}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        Screen screen = menu_screen();
        Painter painter(profile(Colours::ansi16), columns, rows);
        VtermScreen vt(columns, rows);
        vt.feed(painter.update(screen));
        console::LineEditor editor(screen, true, false);
        editor.begin();
        for (char c : std::string("a short answer")) {
            editor.press(console::Key::text, std::string(1, c));
            const std::string bytes = painter.update(screen);
            EXPECT_LE(bytes.size(), 2u) << "after " << c;
            vt.feed(bytes);
        }
        editor.press(console::Key::enter);
        vt.feed(painter.update(screen));
        expect_shows(vt, screen, Colours::ansi16, std::min(columns, 80), std::min(rows, 25));
    }
}

TEST(Painter, FarewellResetsColoursAndStandsBelowTheLastText) {
    Screen screen;
    screen.set_foreground(12);
    screen.clear();
    screen.write_unattributed("Returning To Your Environment\n");
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen));
    vt.feed(painter.farewell() + "after");
    EXPECT_EQ(vt.row_text(0), "Returning To Your Environment");
    EXPECT_EQ(vt.row_text(1), "after");
    EXPECT_EQ(vt.cell(0, 1).foreground.kind, ShownColour::Kind::default_colour);
    EXPECT_EQ(vt.cell(0, 1).background.kind, ShownColour::Kind::default_colour);
}

TEST(Painter, FarewellScrollsWhenTheLastRowHoldsText) {
    Screen screen;
    screen.clear();
    screen.move_cursor(1, 25);
    screen.write("last");
    screen.move_cursor(1, 1);
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen));
    vt.feed(painter.farewell() + "after");
    EXPECT_EQ(vt.row_text(23), "last");
    EXPECT_EQ(vt.row_text(24), "after");
}

// DECSCUSR is sent to terminals with escape sequences, but not to the Linux console,
// which takes none (its terminfo entries have no Ss).
TEST(Profile, CursorShapesExceptOnTheLinuxConsole) {
    const struct {
        const char* term;
        bool shapes;
    } cases[] = {
        {"xterm-256color", true}, {"tmux-256color", true},
        {"screen", true},         {"rxvt-unicode-256color", true},
        {"linux", false},         {"linux-16color", false},
        {"dumb", false},          {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "no TERM");
        EXPECT_EQ(console::profile_from(c.term, nullptr, nullptr, "UTF-8").cursor_shapes, c.shapes);
    }
}

// ESCDELAY as ncurses reads it, in milliseconds; anything else leaves the default.
TEST(Profile, TheWaitForASequenceFromESCDELAY) {
    const struct {
        const char* escdelay;
        int wait_ms;
    } cases[] = {
        {nullptr, 50}, {"", 50},      {"300", 300},        {"0", 0},     {"25", 25}, {"abc", 50},
        {"-5", 50},    {"300ms", 50}, {"99999999", 10000}, {" 300", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escdelay ? c.escdelay : "(unset)");
        EXPECT_EQ(console::sequence_wait_from(c.escdelay), c.wait_ms);
    }
}

// xterm itself, as its children and the sessions started in it see it.
TEST(Profile, XtermItselfByItsVersionAndNoSessionBetween) {
    const struct {
        const char* term;
        const char* xterm_version;
        const char* tmux;
        const char* sty;
        bool itself;
    } cases[] = {
        {"xterm", "XTerm(379)", nullptr, nullptr, true},
        {"xterm-256color", "XTerm(379)", nullptr, nullptr, true},
        {"xterm-256color", nullptr, nullptr, nullptr, false},  // VTE, kitty, konsole...
        {"xterm-256color", "", nullptr, nullptr, false},
        {"tmux-256color", "XTerm(379)", "/tmp/tmux-0/default,1,0", nullptr, false},
        {"xterm-256color", "XTerm(379)", "/tmp/tmux-0/default,1,0", nullptr, false},
        {"screen", "XTerm(379)", nullptr, "1234.pts-0.host", false},
        {"linux", "XTerm(379)", nullptr, nullptr, false},
        {nullptr, "XTerm(379)", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + (c.term ? c.term : "(unset)") +
                     " XTERM_VERSION=" + (c.xterm_version ? c.xterm_version : "(unset)"));
        EXPECT_EQ(console::is_xterm_itself(c.term, c.xterm_version, c.tmux, c.sty), c.itself);
    }
}

// Which terminals erase in the colour set, from the variables GNU screen and tmux set.
TEST(Profile, ErasesInColourUnlessInsideGnuScreen) {
    struct Case {
        const char* term;
        const char* sty;
        const char* tmux;
        bool in_colour;
    };
    const Case cases[] = {
        {"xterm-256color", nullptr, nullptr, true},
        {"screen", "1234.pts-0.host", nullptr, false},
        {"screen-256color", "1234.pts-0.host", nullptr, false},
        {"screen.xterm-256color", "1234.pts-0.host", nullptr, false},
        // tmux erases in colour, whatever its TERM says and wherever it runs.
        {"screen", nullptr, "/tmp/tmux-0/default,1,0", true},
        {"screen", "1234.pts-0.host", "/tmp/tmux-0/default,1,0", true},
        {"tmux-256color", "1234.pts-0.host", nullptr, true},
        // A TERM of screen alone, or STY left over under another terminal, says nothing.
        {"screen", nullptr, nullptr, true},
        {"screen", "", nullptr, true},
        {"xterm", "1234.pts-0.host", nullptr, true},
        {nullptr, "1234.pts-0.host", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + (c.term ? c.term : "(unset)") + " STY=" +
                     (c.sty ? c.sty : "(unset)") + " TMUX=" + (c.tmux ? c.tmux : "(unset)"));
        EXPECT_EQ(console::erases_in_colour(c.term, c.sty, c.tmux), c.in_colour);
    }
}

// The end: the painter leaves black to the terminal, paints the last screen and says
// farewell. Every erase then goes out in the terminal's own colours, so that the cells it
// clears and, on some terminals, the shell's cursor after it keep them.
struct EndCase {
    const char* name;
    std::function<Screen()> before;
    std::function<void(Screen&)> last;
    std::string bytes;  // the last screen's and the farewell's
};

Screen returning_screen(Screen screen) {
    screen.set_foreground(12);
    screen.clear();
    screen.write_unattributed("Returning To Your Environment\n");
    return screen;
}

TEST(PainterAtTheEnd, ErasesInTheTerminalsOwnColours) {
    const EndCase cases[] = {
        {"the end by 3 at the menu", menu_screen, [](Screen& s) { s = returning_screen(s); },
         "\x1b[m\x1b[2J\x1b[H\x1b[91mReturning To Your Environment\n\r\x1b[m"},
        {"black cells of a blue screen cleared after text in another colour",
         [] {
             Screen s;
             s.set_background(1);
             s.clear();
             s.set_background(0);
             s.set_foreground(14);
             s.move_cursor(1, 3);
             s.write(std::string(39, 'x') + std::string(40, ' '));
             s.move_cursor(1, 4);
             return s;
         },
         [](Screen& s) {
             s.move_cursor(6, 3);
             s.set_foreground(7);
             s.write(std::string(34, ' '));
             s.move_cursor(1, 4);
         },
         "\x1b[A\x1b[0;93;49mxxxxx\x1b[m\x1b[74X\n\r\x1b[m"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen = c.before();
        Painter painter(profile(Colours::ansi16));
        VtermScreen vt(80, 25);
        vt.feed(painter.update(screen));
        c.last(screen);
        painter.leave_black_to_the_terminal();
        std::string bytes = painter.update(screen);
        bytes += painter.farewell();
        EXPECT_EQ(legible(bytes), legible(c.bytes));
        const std::vector<ErasePen> erases = feed_reading_pens_at_erases(vt, bytes);
        EXPECT_FALSE(erases.empty()) << "nothing erased";
        for (const ErasePen& erase : erases)
            EXPECT_EQ(erase.pen, ShownPen{}) << "an erase in colours not the terminal's own";
        EXPECT_EQ(vt.pen(), ShownPen{}) << "colours left set";
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                if (console::background_of(screen.cell(column, row).attribute) != 0) continue;
                ASSERT_EQ(vt.cell(column, row).background, ShownColour{})
                    << "black at column " << column + 1 << ", row " << row + 1;
            }
        }
    }
}

// The farewell a signal sends, made ahead: fed after `painted`, every cell stays as it
// was shown, its black the terminal's own background. Returns the black cells.
int expect_farewell_keeps_cells(const std::string& painted, const std::string& farewell,
                                int columns, int rows) {
    VtermScreen before(columns, rows);
    VtermScreen after(columns, rows);
    before.feed(painted);
    after.feed(painted);
    after.feed(farewell);
    // Where the last row shown holds text, the farewell's line feed scrolls.
    const int scrolled = rows < console::kRows ? 1 : 0;
    int black = 0;
    for (int row = 0; row + scrolled < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const ShownCell was = before.cell(column, row + scrolled);
            const ShownCell is = after.cell(column, row);
            // A blank erased and a blank written show alike.
            auto glyphs = [](ShownCell cell) {
                if (cell.chars[0] == 0) cell.chars[0] = U' ';
                return cell.chars;
            };
            EXPECT_EQ(glyphs(is), glyphs(was)) << "column " << column + 1 << ", row " << row + 1;
            // libvterm gives the right half of a wide glyph the colours it had before
            // the glyph, not the glyph's.
            if (is.chars[0] == kWideRightHalf) continue;
            const bool was_black =
                was.background.kind == ShownColour::Kind::indexed && was.background.index == 0;
            black += was_black ? 1 : 0;
            EXPECT_EQ(is.background, was_black ? ShownColour{} : was.background)
                << "column " << column + 1 << ", row " << row + 1;
            if (was.chars[0] != 0 && was.glyph != U' ') {
                EXPECT_EQ(is.foreground, was.foreground)
                    << "column " << column + 1 << ", row " << row + 1;
            }
            if (testing::Test::HasFailure()) return black;
        }
    }
    EXPECT_EQ(after.pen(), ShownPen{}) << "colours left set";
    return black;
}

// On terminals of every size, and again after a row changed.
TEST(PainterFarewell, LeavesEveryCellWithBlackAsTheTerminalsBackground) {
    struct Case {
        const char* name;
        int columns;
        int rows;
        std::function<Screen()> screen;
    };
    const Case cases[] = {
        {"the menu", 80, 25, menu_screen},
        {"the menu on a wider terminal", 120, 40, menu_screen},
        {"the menu on a narrower terminal", 60, 25, menu_screen},
        {"the menu on a shorter terminal", 80, 20, menu_screen},
        // Shown from column 40: a wide glyph's right half on the terminal's first column.
        {"the menu on a small terminal, the cursor far right", 40, 10,
         [] {
             Screen s = menu_screen();
             s.put({39, 3}, Cell{U'\u6771', 0, 0x1F});
             s.put({40, 3}, Cell{console::kWideTail, 0, 0x1F});
             s.put({41, 3}, Cell{U'x', 0, 0x0E});
             s.place_cursor({70, 3});
             return s;
         }},
        {"blue, with black text, a wide glyph and a mark", 80, 25,
         [] {
             Screen s;
             s.set_background(1);
             s.clear();
             s.move_cursor(3, 2);
             s.set_background(0);
             s.set_foreground(14);
             s.write("black under yellow");
             s.put({10, 5}, Cell{U'\u6771', 0, 0x1F});
             s.put({11, 5}, Cell{console::kWideTail, 0, 0x1F});
             s.put({20, 5}, Cell{U'e', U'\u0301', 0x0E});
             s.move_cursor(1, 24);
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen = c.screen();
        Painter painter(profile(Colours::ansi16), c.columns, c.rows);
        std::string painted = painter.update(screen);
        const std::string farewell = painter.farewell();
        EXPECT_EQ(painter.farewell(), farewell) << "made again differently";
        EXPECT_LE(farewell.size(), console::kLongestFarewell);
        EXPECT_GE(expect_farewell_keeps_cells(painted, farewell, c.columns, c.rows), 18);
        // A change in one row: that row's part of the farewell is made again.
        screen.move_cursor(3, 2);
        screen.set_foreground(12);
        screen.write("changed");
        painted += painter.update(screen);
        SCOPED_TRACE("after a change");
        expect_farewell_keeps_cells(painted, painter.farewell(), c.columns, c.rows);
    }
}

// The bytes: each row erased in the terminal's own colours and its text written again,
// black blanks between words written, not moved over.
TEST(PainterFarewell, BytesOfASmallScreen) {
    Screen screen;
    screen.clear();
    screen.write("Hi  there");
    screen.move_cursor(1, 2);
    Painter painter(profile(Colours::ansi16));
    painter.update(screen);
    std::string rows = "\x1b[H\x1b[m\x1b[K\x1b[37mHi  there";
    for (int row = 2; row <= 25; ++row)
        rows += "\x1b[" + std::to_string(row) + "H\x1b[m\x1b[K";
    EXPECT_EQ(legible(painter.farewell()), legible(rows + "\x1b[m\x1b[2H"));
}

// Once black is the terminal's own, as at the end by 3, the farewell paints nothing again.
TEST(PainterFarewell, AfterBlackIsLeftToTheTerminalOnlyResetsAndMoves) {
    Screen screen = menu_screen();
    Painter painter(profile(Colours::ansi16));
    painter.update(screen);
    painter.leave_black_to_the_terminal();
    painter.update(screen);
    EXPECT_EQ(legible(painter.farewell()), legible("\x1b[m\n\r"));
}

}  // namespace
