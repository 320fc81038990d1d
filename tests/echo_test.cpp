/*
 * Checks which glyphs echo_text gives for typed bytes under three charsets, and whether it calls
 * that result exact.
 */
#include <gtest/gtest.h>

#include "console/echo.hpp"

using console::Charset;
using console::echo_text;

namespace {

TEST(Echo, GlyphsATerminalShowsForTypedText) {
    const struct {
        const char* name;
        std::string typed;
        Charset charset;
        // Undecodable input gives one U+FFFD per byte, so the cut-off E2 82 gives two, while the
        // three bytes of a valid wide glyph give one.
        std::u32string glyphs;
        // False in each row that yields a U+FFFD.
        bool exact;
    } cases[] = {
        {"ascii", "ab 1", Charset::utf8, U"ab 1", true},
        {"utf-8 letters", "\xC3\xA9\xC3\x9F", Charset::utf8, U"\u00E9\u00DF", true},
        {"control as caret", "\x01\x7F", Charset::utf8, U"^A^?", true},
        {"tab moves", "a\tb", Charset::utf8, U"a\tb", true},
        {"invalid byte", "a\xFF", Charset::utf8, U"a\uFFFD", false},
        {"truncated sequence", "\xE2\x82", Charset::utf8, U"\uFFFD\uFFFD", false},
        {"overlong form", "\xC0\xAF", Charset::utf8, U"\uFFFD\uFFFD", false},
        {"wide glyph", "\xE4\xB8\xAD", Charset::utf8, U"\uFFFD", false},
        {"code page 437 locale", "\x82\xE1", Charset::cp437, U"\u00E9\u00DF", true},
        {"ascii locale reads utf-8", "\xC3\xA9", Charset::ascii, U"\u00E9", true},
    };
    for (const auto& c : cases) {
        const auto echo = echo_text(c.typed, c.charset, true);
        EXPECT_EQ(echo.glyphs, c.glyphs) << c.name;
        EXPECT_EQ(echo.exact, c.exact) << c.name;
    }
}

TEST(Echo, RawControlEchoIsNotTrusted) {
    // With the last argument false, byte 01 adds no glyph and the result is inexact; with true it
    // shows as ^A.
    const auto echo = echo_text("a\x01", Charset::utf8, false);
    EXPECT_EQ(echo.glyphs, U"a");
    EXPECT_FALSE(echo.exact);
}

}  // namespace
