/*
 * Turns bytes into the cells, cursor and pen a terminal would show, by way of libvterm. The
 * constructor sets up UTF-8 and the callback before any byte is fed; after that feed and resize
 * change the emulator, and the other public methods read its present state. The cursor's shape is
 * read differently: libvterm reports it through on_terminal_property as it changes, and the object
 * keeps the last value. Columns come before rows in this class's parameters, while libvterm takes
 * the row first.
 */
#include "vterm_screen.hpp"

#include <vterm.h>

#include <algorithm>

namespace {

ShownColour shown(const VTermColor& c, bool foreground) {
    ShownColour out;
    // Tested first, since a default colour carries an index or RGB value as well. The zeros left
    // in out make two default colours compare equal.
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

// Written here, not taken from the program, whose own UTF-8 the tests check.
void append_utf8(std::string& out, char32_t c) {
    auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+2592, for instance, gives 0xE2, 0x96, 0x92: its top four bits, then twice six.
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

}  // namespace

VtermScreen::VtermScreen(int columns, int rows) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Set before the reset, which reports the cursor's first shape.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = [](VTermProp property, VTermValue* value, void* self) {
            return on_terminal_property(property, value, self);
        };
        return c;
    }();
    // libvterm keeps both pointers: the table is static for that reason, and the object cannot be
    // copied, as self has to stay the same object.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

int VtermScreen::on_terminal_property(int property, void* value, void* self) {
    auto* screen = static_cast<VtermScreen*>(self);
    const auto* v = static_cast<const VTermValue*>(value);
    // Which member of the union is filled depends on the property, so each is read under its own
    // test.
    if (property == VTERM_PROP_CURSORSHAPE) screen->cursor_shape_ = v->number;
    if (property == VTERM_PROP_CURSORBLINK) screen->cursor_blinks_ = v->boolean != 0;
    return 1;
}

std::string VtermScreen::cursor_shape() const {
    std::string out = cursor_blinks_ ? "blinking " : "steady ";
    switch (cursor_shape_) {
        case VTERM_PROP_CURSORSHAPE_BLOCK:
            return out + "block";
        case VTERM_PROP_CURSORSHAPE_UNDERLINE:
            return out + "underline";
        case VTERM_PROP_CURSORSHAPE_BAR_LEFT:
            return out + "bar";
    }
    return out + "shape " + std::to_string(cursor_shape_);
}

VtermScreen::~VtermScreen() {
    // The screen layer belongs to the terminal and goes with it.
    vterm_free(vt_);
}

void VtermScreen::feed(std::string_view bytes) {
    // The parser's state stays between calls, so an escape sequence may be split across two of
    // them.
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermScreen::resize(int columns, int rows) {
    vterm_set_size(vt_, rows, columns);
}

int VtermScreen::columns() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    return columns;
}

int VtermScreen::rows() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    return rows;
}

ShownCell VtermScreen::cell(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    ShownCell out;
    const std::size_t slots = std::min<std::size_t>(kCharsPerCell, VTERM_MAX_CHARS_PER_CELL);
    for (std::size_t k = 0; k < slots && c.chars[k] != 0; ++k) {
        out.chars[k] = static_cast<char32_t>(c.chars[k]);
        // The right half of a wide character holds no marks of its own: what follows
        // its first slot is left over from before.
        if (out.chars[0] == kWideRightHalf) break;
    }
    out.glyph = out.chars[0] == 0 ? U' ' : out.chars[0];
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

ShownPen VtermScreen::pen() const {
    const VTermState* state = vterm_obtain_state(vt_);
    VTermValue value{};
    ShownPen pen;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    // Each query overwrites value, so what it gave is taken out before the next.
    pen.foreground = shown(value.color, true);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    pen.background = shown(value.color, false);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    pen.blink = value.boolean != 0;
    return pen;
}

std::string VtermScreen::row_text(int row) const {
    std::string out;
    // The length up to the last glyph that is not a blank: for A, two blanks, B and three blanks
    // it ends at 4. Coloured blanks at the end are dropped too.
    std::size_t kept = 0;
    const int width = columns();
    for (int column = 0; column < width; ++column) {
        const ShownCell shown = cell(column, row);
        // A wide character was written whole at its left half.
        if (shown.glyph == kWideRightHalf) continue;
        append_utf8(out, shown.glyph);
        for (std::size_t k = 1; k < kCharsPerCell && shown.chars[k] != 0; ++k)
            append_utf8(out, shown.chars[k]);
        if (shown.glyph != U' ') kept = out.size();
    }
    out.resize(kept);
    return out;
}
