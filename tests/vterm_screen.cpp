/*
 * Runs bytes through libvterm's terminal and reads its screen back as plain values. feed and
 * resize change the emulator's state; the const readers look at it as the last of those calls left
 * it. cell turns one libvterm cell into a ShownCell, with shown translating its two colours, and
 * row_text is built from cell.
 */
#include "vterm_screen.hpp"

#include <vterm.h>

#include "console/utf8.hpp"

namespace {

ShownColour shown(const VTermColor& c, bool foreground) {
    ShownColour out;
    // The default has to be asked for first: libvterm keeps it as a flag beside the indexed or RGB
    // type, so a default colour would otherwise pass for one of those.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return out;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        out.kind = ShownColour::Kind::indexed;
        out.index = c.indexed.idx;
        return out;
    }
    out.kind = ShownColour::Kind::rgb;
    out.rgb = (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
    return out;
}

}  // namespace

VtermScreen::VtermScreen(int columns, int rows) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
    // This frees the screen too, which belongs to the terminal, so screen_ needs no release of its
    // own.
    vterm_free(vt_);
}

void VtermScreen::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermScreen::resize(int columns, int rows) {
    vterm_set_size(vt_, rows, columns);
}

ShownCell VtermScreen::cell(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    ShownCell out;
    out.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    // The right half of a wide character holds no marks of its own: what follows its
    // first slot is left over from before.
    const bool holds_marks = c.chars[0] != 0 && out.glyph != kWideRightHalf;
    out.mark = holds_marks ? static_cast<char32_t>(c.chars[1]) : 0;
    out.width = c.width;
    out.foreground = shown(c.fg, true);
    out.background = shown(c.bg, false);
    out.blink = c.attrs.blink != 0;
    return out;
}

int VtermScreen::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

int VtermScreen::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

std::string VtermScreen::row_text(int row) const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    std::string out;
    // Length in bytes up to the last glyph that is not a blank. For A, blank, é, blank it ends at
    // 4, as é takes two bytes, and the final resize cuts the last blank.
    std::size_t kept = 0;
    for (int column = 0; column < columns; ++column) {
        const ShownCell shown = cell(column, row);
        if (shown.glyph == kWideRightHalf) continue;
        console::append_utf8(out, shown.glyph);
        if (shown.mark != 0) console::append_utf8(out, shown.mark);
        if (shown.glyph != U' ') kept = out.size();
    }
    out.resize(kept);
    return out;
}
