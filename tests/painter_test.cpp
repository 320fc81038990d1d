// The painter's bytes fed into a real terminal emulator must leave it showing exactly
// the screen model: every cell's glyph and colours, and the cursor.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "console/echo.hpp"
#include "console/painter.hpp"
#include "console/screen.hpp"
#include "menu_screen.hpp"
#include "vterm_screen.hpp"

using console::Cell;
using console::Charset;
using console::Colours;
using console::Painter;
using console::Screen;
using console::TerminalProfile;

namespace {

// Drives a Screen and a Painter side by side: each change goes to the model, Painter::update turns
// the difference into bytes, and a VtermScreen of the same size takes them in. expect_shows then
// compares emulator and model, with expected_colour translating PC colours into what the emulator
// should report. Because the painter works from what it has sent before, every update's bytes must
// be fed in order. Typed text takes another path: the test feeds it to the emulator itself, then
// tells the model and usually the painter.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
// Indexed by PC colour, as 0xRRGGBB. Entry 6 is brown, 0xAA5500, where the pattern of its
// neighbours would give 0xAAAA00, so the values cannot be worked out from the colour's bits alone.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Takes pc from 0 to 15. Colours::none would fall into the indexed branch, so expect_shows skips
// the colour checks before it gets here in that mode.
ShownColour expected_colour(Colours colours, int pc) {
    ShownColour c;
    if (colours == Colours::truecolor) {
        c.kind = ShownColour::Kind::rgb;
        c.rgb = kVga[static_cast<std::size_t>(pc)];
    } else {
        c.kind = ShownColour::Kind::indexed;
        // PC and ANSI numbering swap the red and blue bits, and bit 3, the bright one, stays: 12
        // gives kAnsiOfPc[4] + 8 = 9, and 1 gives 4.
        c.index = kAnsiOfPc[static_cast<std::size_t>(pc & 7)] + (pc & 8);
    }
    return c;
}

TerminalProfile profile(Colours colours, Charset charset = Charset::utf8) {
    TerminalProfile p;
    p.colours = colours;
    p.charset = charset;
    return p;
}

// Compares the emulator with the model over the rows `top` onwards that fit.
void expect_shows(const VtermScreen& vt, const Screen& screen, Colours colours, int columns = 80,
                  int rows = 25, int top = 0) {
    // Terminal rows and columns beyond the model are not looked at here;
    // LargerTerminalShowsTheScreenAtItsTopLeft checks those itself.
    for (int row = 0; row < rows && top + row < console::kRows; ++row) {
        for (int column = 0; column < columns && column < console::kColumns; ++column) {
            const Cell& want = screen.cell(column, top + row);
            const ShownCell got = vt.cell(column, row);
            // Stops at the first wrong glyph, as a shifted picture would otherwise report cell
            // after cell. ASSERT leaves only this function, so RandomOperationsStayInStep wraps
            // its calls in ASSERT_NO_FATAL_FAILURE to stop as well.
            ASSERT_EQ(static_cast<std::uint32_t>(got.glyph), static_cast<std::uint32_t>(want.glyph))
                << "glyph at column " << column + 1 << ", row " << top + row + 1;
            if (colours == Colours::none) continue;
            EXPECT_EQ(got.background,
                      expected_colour(colours, console::background_of(want.attribute)))
                << "background at column " << column + 1 << ", row " << top + row + 1;
            // A blank cell shows only its background, so the painter is free to leave another
            // foreground or blink there.
            if (want.blank()) continue;
            EXPECT_EQ(got.foreground,
                      expected_colour(colours, console::foreground_of(want.attribute)))
                << "foreground at column " << column + 1 << ", row " << top + row + 1;
            EXPECT_EQ(got.blink, console::blinks(want.attribute));
        }
    }
    // On a narrow terminal the cursor may stand past the edge in the model: column 70 on 60
    // columns is expected at 59. The row is not clamped, so top must be chosen to keep it in view.
    EXPECT_EQ(vt.cursor_column(), std::min(screen.cursor().column, columns - 1));
    EXPECT_EQ(vt.cursor_row(), screen.cursor().row - top);
}

// Looks for ESC [, then digits and semicolons, then m. "\x1b[0;31m" counts and a cursor move
// ending in H does not. A bare reset counts too, so with Colours::none not even that may be sent.
bool has_colour_sequence(const std::string& bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
            ++end;
        if (end < bytes.size() && bytes[end] == 'm') return true;
    }
    return false;
}

// Holds no state: each test builds its own screen, painter and emulator from GetParam().
class EveryColourMode : public ::testing::TestWithParam<Colours> {};

TEST_P(EveryColourMode, MenuShowsAsTheModelHoldsIt) {
    Screen screen;
    draw_menu_screen(screen);
    Painter painter(profile(GetParam()));
    VtermScreen vt(80, 25);
    const std::string bytes = painter.update(screen, true);
    vt.feed(bytes);
    expect_shows(vt, screen, GetParam());
    // Rows count from 0 here: the box fills rows 0 to 2, and the four line feeds after it lead
    // from row 3 to row 7.
    EXPECT_EQ(vt.row_text(7), "                1. Create Actual KOVA.CFG File");
    EXPECT_EQ(has_colour_sequence(bytes), GetParam() != Colours::none);
}

// Random console operations, painted now and then, with typed lines echoed by the
// emulator as a terminal in line mode would.
TEST_P(EveryColourMode, RandomOperationsStayInStep) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Gives 0 to n - 1 and needs n above 0. Every choice draws on the one seeded engine, so
        // adding or moving a call changes all that follows for that seed.
        auto pick = [&random](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        Screen screen;
        Painter painter(profile(GetParam()));
        VtermScreen vt(80, 25);
        for (int step = 0; step < 400; ++step) {
            // 5 to 8 go to default, so four steps in nine write text on average.
            switch (pick(9)) {
                case 0:
                    // About one step in 72 clears, which lets content build up and reach the last
                    // row in between.
                    if (pick(8) == 0) screen.clear();
                    break;
                case 1:
                    screen.set_foreground(pick(16) | (pick(6) == 0 ? 0x80 : 0));
                    break;
                case 2:
                    screen.set_background(pick(8));
                    break;
                case 3:
                    // Positions count from 1, so 0, columns 81 to 83 and rows 26 and 27 lie
                    // outside the screen and try how the model bounds them.
                    screen.move_cursor(pick(84), pick(28));
                    break;
                case 4:
                    screen.write_unattributed(pick(2) ? "ab\ncd" : "x");
                    break;
                default: {
                    std::string text;
                    for (int n = pick(120); n > 0; --n) {
                        const int kind = pick(20);
                        // Of 20 kinds, one is a line feed, one a carriage return, three a byte
                        // from 0x80 to 0xFF, and fifteen a printable ASCII character, space to
                        // tilde.
                        text.push_back(kind == 0   ? '\n'
                                       : kind == 1 ? '\r'
                                       : kind < 5  ? static_cast<char>(0x80 + pick(128))
                                                   : static_cast<char>(' ' + pick(95)));
                    }
                    screen.write(text);
                }
            }
            // Paints about one step in ten, so an update usually has several changes to carry at
            // once.
            if (pick(10) != 0) continue;
            const bool for_echo = pick(2) == 0;
            vt.feed(painter.update(screen, for_echo));
            ASSERT_NO_FATAL_FAILURE(expect_shows(vt, screen, GetParam()));
            if (!for_echo) continue;
            // Long lines reach the last column, where the PC and a terminal wrap apart.
            const int kind = pick(4);
            // The three kinds of line are up to 99 letters, which can wrap; a control byte and a
            // tab, which do not echo as plain glyphs; and a two-byte UTF-8 letter, where bytes and
            // columns differ in number.
            const std::string typed = kind == 0
                                          ? std::string(static_cast<std::size_t>(pick(100)), 'w')
                                      : kind == 1 ? "\x01x\ty"
                                                  : "ab\xC3\xA9 " + std::to_string(step);
            const console::EchoText echo = console::echo_text(typed, Charset::utf8, true);
            std::string shown;
            for (char32_t g : echo.glyphs)
                console::append_utf8(shown, g);
            // The emulator gets the echo first, straight from the test, because a terminal in line
            // mode shows typing without the painter's help.
            vt.feed(shown + "\r\n");
            const console::Position at = screen.cursor();
            // The cell under the cursor supplies the attribute, and it is read before echo changes
            // the screen.
            screen.echo(echo.glyphs, true, screen.cell(at.column, at.row).attribute);
            // The painter did not send this text, so it must hear of it before the next update
            // works out what differs.
            painter.note_echo(echo, true);
            vt.feed(painter.update(screen, false));
            ASSERT_NO_FATAL_FAILURE(expect_shows(vt, screen, GetParam()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, EveryColourMode,
                         ::testing::Values(Colours::ansi16, Colours::truecolor, Colours::none));

TEST(Painter, SendsNothingWhenNothingChangedAndLittleForOneCell) {
    Screen screen;
    draw_menu_screen(screen);
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen, false));
    // The painter remembers what it has sent, so an unchanged screen leaves nothing to send.
    EXPECT_EQ(painter.update(screen, false), "");
    screen.move_cursor(5, 12);
    screen.write("Q");
    const std::string bytes = painter.update(screen, false);
    // Enough for a cursor move such as ESC [ 12;5H, seven bytes, and the glyph, but not for a
    // redrawn screen.
    EXPECT_LT(bytes.size(), 20u);
    vt.feed(bytes);
    expect_shows(vt, screen, Colours::ansi16);
}

TEST(Painter, ControlGlyphsNeverReachTheTerminalAsControls) {
    Screen screen;
    screen.clear();
    std::string controls;
    for (int b = 1; b < 32; ++b) {
        // Carriage return and line feed are left out because the screen obeys them instead of
        // storing a glyph.
        if (b != '\r' && b != '\n') controls.push_back(static_cast<char>(b));
    }
    controls.push_back('\x7F');
    screen.write(controls);
    Painter painter(profile(Colours::ansi16));
    const std::string bytes = painter.update(screen, false);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        // The painter needs these three for its own sequences and line ends. One sent in place of
        // a cell's glyph would be caught by expect_shows below.
        if (b == 0x1B || b == '\r' || b == '\n') continue;
        EXPECT_GE(b, 0x20) << "control byte " << int{b} << " at " << at;
        EXPECT_NE(b, 0x7F);
    }
    VtermScreen vt(80, 25);
    vt.feed(bytes);
    expect_shows(vt, screen, Colours::ansi16);
    EXPECT_EQ(vt.cell(0, 0).glyph, U'\u263A');
    // Bytes 1 to 31 without the two line-end bytes make 29 glyphs in columns 0 to 28, so 0x7F
    // lands in column 29.
    EXPECT_EQ(vt.cell(29, 0).glyph, U'\u2302');
}

TEST(Painter, CharsetsOfOtherTerminals) {
    Screen screen;
    screen.clear();
    screen.write("\xDA\xC4\xBF\xB3\x82");
    const std::string cp437 = Painter(profile(Colours::none, Charset::cp437)).update(screen, false);
    EXPECT_NE(cp437.find("\xDA\xC4\xBF\xB3\x82"), std::string::npos);
    const std::string ascii = Painter(profile(Colours::none, Charset::ascii)).update(screen, false);
    // The box corners both become +, the lines - and |, and 0x82, an accented e with no ASCII form
    // here, becomes a question mark.
    EXPECT_NE(ascii.find("+-+|?"), std::string::npos);
}

TEST(Painter, TypedTextSurvivesARepaint) {
    Screen screen;
    screen.set_background(1);
    screen.clear();
    screen.write("? ");
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen, true));
    const console::EchoText echo = console::echo_text("\xC3\xA9\xC3\x9F", Charset::utf8, true);
    screen.echo(echo.glyphs, true, screen.cell(2, 0).attribute);
    painter.note_echo(echo, true);
    // Makes the next update send the whole screen, so the fresh emulator, which never saw the
    // typing, can show it only if the model kept it.
    painter.invalidate();
    VtermScreen fresh(80, 25);
    fresh.feed(painter.update(screen, false));
    expect_shows(fresh, screen, Colours::ansi16);
    EXPECT_EQ(fresh.row_text(0), "? \u00E9\u00DF");
}

TEST(Painter, TypedTextShowsAsTypedOnAnAsciiLocaleToo) {
    Screen screen;
    screen.clear();
    Painter painter(profile(Colours::none, Charset::ascii));
    painter.update(screen, true);
    const console::EchoText echo = console::echo_text("\xC3\xA9t\xC3\xA9", Charset::ascii, true);
    screen.echo(echo.glyphs, true, screen.attribute());
    painter.invalidate();  // a repaint sends it all again
    // Typed letters go back out as their UTF-8 bytes, although the same accented e written by the
    // program becomes a question mark under this charset.
    EXPECT_NE(painter.update(screen, false).find("\xC3\xA9t\xC3\xA9"), std::string::npos);
}

TEST(Painter, DumbTerminalGetsPlainTextOnly) {
    Screen screen;
    draw_menu_screen(screen);
    TerminalProfile dumb;
    dumb.escapes = false;
    dumb.colours = Colours::none;
    Painter painter(dumb);
    std::string bytes = painter.update(screen, true);
    screen.clear();
    screen.write_unattributed("Returning To Your Environment\n");
    bytes += painter.update(screen, false);
    bytes += painter.farewell();
    EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
    EXPECT_NE(bytes.find("3. Exit To Your Environment\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("ENTER A NUMBER ->"), std::string::npos);
    // Without escapes nothing can be erased, so text drawn after a clear has to begin on a new
    // line below the prompt.
    EXPECT_NE(bytes.find("\r\nReturning To Your Environment"), std::string::npos);
}

TEST(Painter, LargerTerminalShowsTheScreenAtItsTopLeft) {
    Screen screen;
    draw_menu_screen(screen);
    Painter painter(profile(Colours::ansi16), 120, 40);
    VtermScreen vt(120, 40);
    // Leftover text, 133 characters that wrap onto a second row, which the first update has to
    // remove.
    vt.feed("some old text far right and below" + std::string(100, 'x'));
    vt.feed(painter.update(screen, false));
    expect_shows(vt, screen, Colours::ansi16, 80, 25);
    for (int row = 0; row < 40; ++row) {
        // Beside the screen, rows 0 to 24, the check starts at column 80; below it, it covers the
        // full width.
        for (int column = row < 25 ? 80 : 0; column < 120; ++column) {
            ASSERT_EQ(vt.cell(column, row).glyph, U' ') << column << "," << row;
        }
    }
}

TEST(Painter, SmallerTerminalFollowsTheCursorRow) {
    Screen screen;
    draw_menu_screen(screen);
    screen.move_cursor(1, 25);
    screen.write("bottom row text");
    Painter painter(profile(Colours::ansi16), 60, 20);
    VtermScreen vt(60, 20);
    vt.feed(painter.update(screen, false));
    ASSERT_EQ(vt.cursor_row(), 19);
    EXPECT_EQ(vt.row_text(19), "bottom row text");
    // The cursor is on model row 24, and 24 - 20 + 1 = 5 is the top row that puts it on the
    // terminal's last row, 19.
    expect_shows(vt, screen, Colours::ansi16, 60, 20, 5);
    // Back at the top, the top shows again.
    screen.move_cursor(1, 1);
    vt.feed(painter.update(screen, false));
    expect_shows(vt, screen, Colours::ansi16, 60, 20, 0);
}

// An 80x24 terminal, as xterm starts: a short answer is followed, not repainted.
TEST(Painter, EchoOnATerminalOfAnotherSizeIsFollowedWhileItStaysInView) {
    const struct {
        const char* name;
        int columns, rows;
        std::string typed;
        bool small_update;
    } cases[] = {
        {"80x24, a short answer", 80, 24, "a short answer", true},
        {"120x40, a short answer", 120, 40, "a short answer", true},
        {"120x40, an answer past column 80", 120, 40, std::string(70, 'w'), false},
        {"80x24, an answer that wraps", 80, 24, std::string(70, 'w'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        draw_menu_screen(screen);
        Painter painter(profile(Colours::ansi16), c.columns, c.rows);
        VtermScreen vt(c.columns, c.rows);
        vt.feed(painter.update(screen, true));
        const console::EchoText echo = console::echo_text(c.typed, Charset::utf8, true);
        std::string shown;
        for (char32_t g : echo.glyphs)
            console::append_utf8(shown, g);
        vt.feed(shown + "\r\n");
        // The 17-character prompt starts at column 0 of row 19, so typing begins at column 17.
        screen.echo(echo.glyphs, true, screen.cell(17, 19).attribute);
        painter.note_echo(echo, true);
        const std::string after = painter.update(screen, false);
        vt.feed(after);
        expect_shows(vt, screen, Colours::ansi16, std::min(c.columns, 80), std::min(c.rows, 25));
        // Under 20 bytes means the echo was followed, more that cells were redrawn. Seventy
        // letters from column 17 end at 87: 80 columns wrap them, while 120 columns keep them on
        // one row where the model wraps.
        EXPECT_EQ(after.size() < 20, c.small_update) << after.size() << " bytes";
    }
}

TEST(Painter, FarewellResetsColoursAndStandsBelowTheLastText) {
    Screen screen;
    screen.set_foreground(12);
    screen.clear();
    screen.write_unattributed("Returning To Your Environment\n");
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen, false));
    // The added text stands for whatever a shell prints next: it must get its own row and the
    // default colours, though the screen used foreground 12.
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
    // With the cursor back at the top, the farewell has to go by the last row holding text. That
    // is row 24, so the display scrolls and "last" ends on row 23.
    screen.move_cursor(1, 1);
    Painter painter(profile(Colours::ansi16));
    VtermScreen vt(80, 25);
    vt.feed(painter.update(screen, false));
    vt.feed(painter.farewell() + "after");
    EXPECT_EQ(vt.row_text(23), "last");
    EXPECT_EQ(vt.row_text(24), "after");
}

}  // namespace
