// Every control sequence the program sends a terminal (ECMA-48, as xterm, VTE, tmux and
// the Linux console take them); the keys it reads are in keys.cpp.
//   CSI row ; column H  the cursor to a place (CSI H: the top left)
//   CSI n C, CSI n D    the cursor n columns right, left; BS one left
//   CSI n A, CSI n B    the cursor n rows up, down
//   CSI n E, CSI n F    the cursor to the start of the row n rows down, up
//   CSI n G, CSI n d    the cursor to column n, to row n
//   CSI 2 J             erase the whole display in the background set
//   CSI K               erase to the end of the line
//   CSI n X             erase n characters from the cursor, which stays
//   CSI ... m           colours: 0 or nothing reset, 30-37 and 90-97 foreground, 40-47
//                       background, 49 the terminal's own background, 38;2;r;g;b and
//                       48;2;r;g;b 24-bit colour, 5 and 25 blink on and off
//   CSI ? 2004 h / l    bracketed paste on, off
//   CSI n SP q          the cursor's shape (DECSCUSR): 0 the terminal's own, 4 a steady
//                       underline
//   BEL                 the bell, for a key the line refuses
#pragma once

#include <string>
#include <string_view>

namespace console::escape {

inline constexpr std::string_view kCsi = "\x1b[";
inline constexpr std::string_view kEraseDisplay = "\x1b[2J";
inline constexpr std::string_view kEraseToLineEnd = "\x1b[K";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kResetColours = "\x1b[m";
inline constexpr std::string_view kPasteMarksOn = "\x1b[?2004h";
inline constexpr std::string_view kPasteMarksOff = "\x1b[?2004l";
// xterm's metaSendsEscape: Alt sends Esc before the key, not an 8-bit character. Its
// own setting is saved before it is set, and given back.
inline constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
inline constexpr std::string_view kMetaSendsEscapeRestored = "\x1b[?1036r";
inline constexpr std::string_view kCursorOwnShape = "\x1b[0 q";
// Most terminals' own cursor is a block: a steady underline stands apart from it.
inline constexpr std::string_view kCursorOverwriting = "\x1b[4 q";
inline constexpr char kBell = '\a';

// CSI n final, with n left out where it is 1, as terminals take it.
inline std::string csi(int n, char final) {
    std::string out(kCsi);
    if (n != 1) out += std::to_string(n);
    out += final;
    return out;
}

}  // namespace console::escape
