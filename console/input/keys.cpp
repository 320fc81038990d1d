// The shapes of what terminals send (xterm, VTE, tmux, rxvt, the Linux console), read
// here to find where a key's bytes end; what a whole sequence means is the key table's
// (key_table.hpp), from which the lookup is built:
//   a control byte   one key, or Ctrl-X, a prefix the editor takes the next key with
//   ESC alone        Escape (clears the line), also when nothing follows it
//   ESC x            Alt and a key; ESC with a character's UTF-8 bytes, read whole
//   ESC [ ... final  CSI: parameters, intermediates and a final byte; ESC [ [ x the
//                    Linux console's F1-F5; ESC [ M b x y an X10 mouse report (three raw
//                    bytes); a control byte inside ends it as no sequence at all
//   ESC O x          SS3: one byte
//   ESC ESC ...      Meta with a CSI or SS3 key ("Esc+" Meta): a move is made a move by a
//                    word, any other key is ignored whole
//   ESC ] ... BEL/ST ESC P ... ST: strings (colour answers and the like), ignored
// A whole sequence the table does not name is ignored; the marks of a bracketed paste,
// CSI 200~ and CSI 201~, are the session's, not the operator's keys.
#include "keys.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "console/text/utf8.hpp"
#include "key_table.hpp"

namespace console {
namespace {

constexpr char kEsc = '\x1b';

// The table's keys by their bytes, and the paste's marks beside them.
class KeyLookup {
  public:
    KeyLookup() {
        controls_.fill(Key::ignored);
        for (const KeyRow& row : key_table()) {
            for (const TableKey& key : row.keys)
                take(key);
        }
        sequences_.emplace("\x1b[200~", Key::paste_start);
        sequences_.emplace("\x1b[201~", Key::paste_end);
    }
    Key control(char byte) const {
        const auto at = static_cast<std::uint8_t>(byte);
        return at < controls_.size() ? controls_[at] : Key::ignored;
    }
    Key sequence(std::string_view bytes) const {
        const auto found = sequences_.find(bytes);
        return found == sequences_.end() ? Key::ignored : found->second;
    }

  private:
    void take(const TableKey& key) {
        if (key.key == Key::text) return;
        for (const std::string_view bytes : key.bytes) {
            const auto first = static_cast<std::uint8_t>(bytes[0]);
            // Ctrl-X is read alone; the key after it is the editor's to take with it.
            if (key.key == Key::prefix || bytes.size() == 1) {
                if (first < controls_.size()) controls_[first] = key.key;
            } else {
                sequences_.emplace(bytes, key.key);
            }
        }
    }

    std::array<Key, 0x80> controls_{};
    std::unordered_map<std::string_view, Key> sequences_;
};

const KeyLookup& lookup() {
    static const KeyLookup built;
    return built;
}

// A whole sequence of `length` bytes at the front of `bytes`, as the table names it.
KeyPress named(std::string_view bytes, std::size_t length) {
    return {lookup().sequence(bytes.substr(0, length)), length};
}

// Esc by itself: the byte the table names for it.
KeyPress escape_alone() {
    return {lookup().control(kEsc), 1};
}

// A move by a character, made a move by a word by Meta.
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

bool is_final_byte(char c) {
    return c >= 0x40 && c <= 0x7e;
}

// ESC [ parameters intermediates final, from `bytes[2]` on.
KeyPress csi_key(std::string_view bytes) {
    if (bytes.size() < 3) return {};
    if (bytes[2] == '[') return bytes.size() < 4 ? KeyPress{} : KeyPress{Key::ignored, 4};
    if (bytes[2] == 'M') return bytes.size() < 6 ? KeyPress{} : KeyPress{Key::ignored, 6};
    for (std::size_t at = 2; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (is_final_byte(c)) return named(bytes, at + 1);
        // Not a sequence after all: what was read of it is dropped.
        if (static_cast<unsigned char>(c) < 0x20 || c == kEsc) return {Key::ignored, at};
    }
    return {};
}

// ESC O and one byte.
KeyPress ss3_key(std::string_view bytes) {
    if (bytes.size() < 3) return {};
    return named(bytes, 3);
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
    return escape_alone();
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

// Alt and a key. A control byte after Esc that makes no key the table names is Esc
// pressed by itself, then that key, quickly: Esc then Enter leaves the answer empty.
KeyPress alt_and_key(std::string_view bytes) {
    const KeyPress alt = named(bytes, 2);
    const auto after = static_cast<unsigned char>(bytes[1]);
    if (alt.key != Key::ignored || (after >= 0x20 && after != 0x7f)) return alt;
    return escape_alone();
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
        case kEsc:
            return double_escape(bytes);
        default:
            if (static_cast<unsigned char>(bytes[1]) >= 0x80) return alt_and_character(bytes);
            return alt_and_key(bytes);
    }
}

// A sequence cut short with nothing more to come: a lone Esc is the Escape key, and
// so is each of two; anything longer is dropped whole.
KeyPress cut_short(std::string_view bytes) {
    if (bytes.size() == 1 || (bytes.size() == 2 && bytes[1] == kEsc)) return escape_alone();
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
    if (byte < 0x20 || byte == 0x7f) return {lookup().control(first), 1};
    std::size_t length = 1;
    while (length < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[length]);
        if (b < 0x20 || b == 0x7f) break;
        ++length;
    }
    return {Key::text, length};
}

std::string_view name_of(Key key) {
    switch (key) {
        case Key::text:
            return "text";
        case Key::enter:
            return "enter";
        case Key::backspace:
            return "backspace";
        case Key::delete_forward:
            return "delete_forward";
        case Key::delete_or_end:
            return "delete_or_end";
        case Key::end_of_input:
            return "end_of_input";
        case Key::left:
            return "left";
        case Key::right:
            return "right";
        case Key::word_left:
            return "word_left";
        case Key::word_right:
            return "word_right";
        case Key::home:
            return "home";
        case Key::end:
            return "end";
        case Key::toggle_overwrite:
            return "toggle_overwrite";
        case Key::kill_to_start:
            return "kill_to_start";
        case Key::kill_to_end:
            return "kill_to_end";
        case Key::kill_word_back:
            return "kill_word_back";
        case Key::kill_word_left:
            return "kill_word_left";
        case Key::kill_word_right:
            return "kill_word_right";
        case Key::yank:
            return "yank";
        case Key::transpose:
            return "transpose";
        case Key::undo:
            return "undo";
        case Key::prefix:
            return "prefix";
        case Key::clear_line:
            return "clear_line";
        case Key::history_back:
            return "history_back";
        case Key::history_forward:
            return "history_forward";
        case Key::repaint:
            return "repaint";
        case Key::paste_start:
            return "paste_start";
        case Key::paste_end:
            return "paste_end";
        case Key::ignored:
            return "ignored";
    }
    return "?";
}

}  // namespace console
