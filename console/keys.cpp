// The bytes terminals send for keys (xterm, VTE, tmux, rxvt, the Linux console):
//   control bytes    ^A Home  ^B Left  ^D Delete/end  ^E End  ^F Right  ^H and DEL
//                    Backspace  ^K kill to end  ^L repaint  CR and LF Enter  ^N/^P
//                    history  ^T transpose  ^U kill to start  ^W kill word  ^Y yank
//                    ^Z end of input  ^_ undo (also sent for Ctrl-/ and Ctrl-7)  ^X a
//                    prefix: ^X ^U undo, ^X and any other key ignored
//   ESC alone        Escape (clears the line)
//   ESC b, ESC f     Alt-B, Alt-F: a word left, right; ESC d Alt-D and ESC DEL, ESC ^H
//                    Alt-Backspace: kill a word forward, back; any other ESC x is ignored,
//                    and so is ESC with a character's UTF-8 bytes, read whole
//   ESC CSI, ESC SS3 Meta with that key ("Esc+" Meta): with Left or Right a word
//                    left or right, with any other key ignored whole
//   CSI A B C D      Up Down Right Left, also as ESC O A ... (application mode)
//   CSI H F, SS3 H F Home End (xterm)
//   CSI 1;5C 1;5D    Ctrl-Right, Ctrl-Left (also the Alt modifier 3, which some
//                    terminals send for Alt-Right/Left); CSI 5C 5D (older xterm)
//                    and SS3 c d (rxvt-unicode) too
//   CSI P, CSI 4h/4l st's Delete and Insert
//   CSI n ~          1/7 Home, 2 Insert, 3 Delete, 4/8 End (vt220, rxvt, Linux);
//                    200/201 the start and end of a bracketed paste; 5, 6, 11-34
//                    PgUp, PgDn and the F-keys, ignored
//   CSI [ x          the Linux console's F1-F5, ignored
//   CSI M b x y      an X10 mouse report (three raw bytes), ignored
//   ESC ] ... BEL/ST ESC P ... ST: strings (colour answers and the like), ignored
// Any other CSI sequence is read to its final byte and ignored; so is any SS3 key.
#include "keys.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "utf8.hpp"

namespace console {
namespace {

constexpr char kEsc = '\x1b';

struct ControlKey {
    char byte;
    Key key;
};

constexpr std::array<ControlKey, 20> kControlKeys = {{
    {'\x01', Key::home},
    {'\x02', Key::left},
    {'\x04', Key::delete_or_end},
    {'\x05', Key::end},
    {'\x06', Key::right},
    {'\x08', Key::backspace},
    {'\x0b', Key::kill_to_end},
    {'\x0c', Key::repaint},
    {'\r', Key::enter},
    {'\n', Key::enter},
    {'\x0e', Key::history_forward},
    {'\x10', Key::history_back},
    {'\x14', Key::transpose},
    {'\x15', Key::kill_to_start},
    {'\x17', Key::kill_word_back},
    {'\x18', Key::prefix},
    {'\x19', Key::yank},
    {'\x1a', Key::end_of_input},
    {'\x1f', Key::undo},
    {'\x7f', Key::backspace},
}};

Key control_key(char byte) {
    for (const ControlKey& c : kControlKeys) {
        if (c.byte == byte) return c.key;
    }
    return Key::ignored;
}

// The final byte of a cursor key, alike in CSI and SS3 form.
Key cursor_key(char final) {
    switch (final) {
        case 'A':
            return Key::history_back;
        case 'B':
            return Key::history_forward;
        case 'C':
            return Key::right;
        case 'D':
            return Key::left;
        case 'H':
            return Key::home;
        case 'F':
            return Key::end;
        default:
            return Key::ignored;
    }
}

// A move by a character, made a move by a word by Ctrl or Meta.
Key word_key(Key key) {
    switch (key) {
        case Key::left:
        case Key::word_left:
            return Key::word_left;
        case Key::right:
        case Key::word_right:
            return Key::word_right;
        default:
            return Key::ignored;
    }
}

Key tilde_key(int number) {
    switch (number) {
        case 1:
        case 7:
            return Key::home;
        case 2:
            return Key::toggle_overwrite;
        case 3:
            return Key::delete_forward;
        case 4:
        case 8:
            return Key::end;
        case 200:
            return Key::paste_start;
        case 201:
            return Key::paste_end;
        default:
            return Key::ignored;
    }
}

bool is_final_byte(char c) {
    return c >= 0x40 && c <= 0x7e;
}

// What a CSI sequence holds between its introducer and its final byte.
struct CsiParameters {
    int numbers[2] = {0, 0};
    int count = 0;      // semicolons: one less than the numbers given
    bool plain = true;  // digits and semicolons only, no private marker or intermediate
};

// The keys told by their final byte alone, with no parameters or a modifier: cursor
// keys, st's Delete (CSI P) and its Insert (CSI 4 h, CSI 4 l; st sends them unless
// the keypad is in application mode).
Key csi_final_key(const CsiParameters& p, char final) {
    const Key key = cursor_key(final);
    if (!p.plain) return Key::ignored;
    if (p.count == 0) {
        if (final == 'P' && p.numbers[0] == 0) return Key::delete_forward;
        if ((final == 'h' || final == 'l') && p.numbers[0] == 4) return Key::toggle_overwrite;
        // CSI 5 D: Ctrl-Left in older xterm setups.
        if (p.numbers[0] == 5) return word_key(key);
        return key;
    }
    const int modifier = p.numbers[1];
    if (p.numbers[0] == 1 && (modifier == 5 || modifier == 3)) return word_key(key);
    return Key::ignored;
}

// ESC [ parameters intermediates final, from `bytes[2]` on.
KeyPress csi_key(std::string_view bytes) {
    if (bytes.size() < 3) return {};
    if (bytes[2] == '[') return bytes.size() < 4 ? KeyPress{} : KeyPress{Key::ignored, 4};
    if (bytes[2] == 'M') return bytes.size() < 6 ? KeyPress{} : KeyPress{Key::ignored, 6};
    CsiParameters p;
    std::size_t at = 2;
    for (; at < bytes.size() && !is_final_byte(bytes[at]); ++at) {
        const char c = bytes[at];
        if (c >= '0' && c <= '9') {
            if (p.count < 2)
                p.numbers[p.count] = std::min(p.numbers[p.count] * 10 + (c - '0'), 100000);
        } else if (c == ';') {
            ++p.count;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == kEsc) {
            // Not a sequence after all: what was read of it is dropped.
            return {Key::ignored, at};
        } else {
            p.plain = false;
        }
    }
    if (at == bytes.size()) return {};
    const std::size_t length = at + 1;
    const char final = bytes[at];
    if (final == '~')
        return {p.count == 0 && p.plain ? tilde_key(p.numbers[0]) : Key::ignored, length};
    return {csi_final_key(p, final), length};
}

// ESC O and one byte: the cursor keys in application mode, and rxvt-unicode's
// Ctrl-Left and Ctrl-Right (ESC O d, ESC O c).
KeyPress ss3_key(std::string_view bytes) {
    if (bytes.size() < 3) return {};
    switch (bytes[2]) {
        case 'd':
            return {Key::word_left, 3};
        case 'c':
            return {Key::word_right, 3};
        default:
            return {cursor_key(bytes[2]), 3};
    }
}

// ESC ] or ESC P: a string ended by BEL or by ESC backslash.
KeyPress string_sequence(std::string_view bytes) {
    for (std::size_t at = 2; at < bytes.size(); ++at) {
        if (bytes[at] == '\x07') return {Key::ignored, at + 1};
        if (bytes[at] == kEsc) {
            if (at + 1 == bytes.size()) return {};
            return {Key::ignored, bytes[at + 1] == '\\' ? at + 2 : at};
        }
    }
    return {};
}

KeyPress escape_key(std::string_view bytes);

// ESC and a CSI or SS3 sequence: Meta with that key, as terminals that send Meta as
// an Esc before the key do (Alt-Left is ESC ESC [ D). Meta makes a move a move by a
// word; with any other key it is ignored, read whole, so no part of it is typed.
KeyPress meta_sequence(std::string_view bytes) {
    const KeyPress inner = escape_key(bytes.substr(1));
    if (inner.length == 0) return {};
    return {word_key(inner.key), inner.length + 1};
}

// ESC ESC: Meta with a sequence, or an Esc that stands alone before the next key.
KeyPress double_escape(std::string_view bytes) {
    if (bytes.size() < 3) return {};
    if (bytes[2] == '[' || bytes[2] == 'O') return meta_sequence(bytes);
    return {Key::clear_line, 1};
}

// Alt and a character that is not ASCII: ESC and the character's UTF-8 bytes, read
// whole so that none of them is typed as text.
KeyPress alt_and_character(std::string_view bytes) {
    const std::string_view character = bytes.substr(1);
    const Decoded decoded = decode_utf8(character);
    if (decoded.valid) return {Key::ignored, 1 + decoded.length};
    if (incomplete_utf8(character)) return {};
    return {Key::ignored, 2};
}

KeyPress escape_key(std::string_view bytes) {
    if (bytes.size() < 2) return {};
    switch (bytes[1]) {
        case '[':
            return csi_key(bytes);
        case 'O':
            return ss3_key(bytes);
        case ']':
        case 'P':
            return string_sequence(bytes);
        case 'b':
        case 'B':
            return {Key::word_left, 2};
        case 'f':
        case 'F':
            return {Key::word_right, 2};
        case 'd':
        case 'D':
            return {Key::kill_word_right, 2};
        case '\x7f':
        case '\x08':
            return {Key::kill_word_left, 2};
        case kEsc:
            return double_escape(bytes);
        default:
            if (static_cast<unsigned char>(bytes[1]) >= 0x80) return alt_and_character(bytes);
            return {Key::ignored, 2};  // Alt and a key
    }
}

// A sequence cut short with nothing more to come: a lone Esc is the Escape key, and
// so is each of two; anything longer is dropped whole.
KeyPress cut_short(std::string_view bytes) {
    if (bytes.size() == 1 || (bytes.size() == 2 && bytes[1] == kEsc)) return {Key::clear_line, 1};
    return {Key::ignored, bytes.size()};
}

}  // namespace

KeyPress next_key(std::string_view bytes, bool complete) {
    const char first = bytes[0];
    if (first == kEsc) {
        const KeyPress press = escape_key(bytes);
        if (press.length > 0 || !complete) return press;
        return cut_short(bytes);
    }
    const auto byte = static_cast<std::uint8_t>(first);
    if (byte < 0x20 || byte == 0x7f) return {control_key(first), 1};
    std::size_t length = 1;
    while (length < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[length]);
        if (b < 0x20 || b == 0x7f) break;
        ++length;
    }
    return {Key::text, length};
}

}  // namespace console
