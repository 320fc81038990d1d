// The keys a terminal sends, told apart in the bytes read from it: the one place that
// knows which byte or escape sequence is which editing key.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

enum class Key {
    text,  // printable bytes, inserted as typed
    enter,
    backspace,
    delete_forward,
    delete_or_end,  // Ctrl-D: deletes on a line that holds text, ends the input on an empty one
    end_of_input,   // Ctrl-Z, as the PC's line input took it
    left,
    right,
    word_left,
    word_right,
    home,
    end,
    toggle_overwrite,
    kill_to_start,    // Ctrl-U
    kill_to_end,      // Ctrl-K
    kill_word_back,   // Ctrl-W: back over blanks, then to the blank before the word
    kill_word_left,   // Alt-Backspace: back to the start of the word, letters and digits
    kill_word_right,  // Alt-D: forward to the end of the word
    yank,             // Ctrl-Y: the text the last kill took, put back at the cursor
    transpose,        // Ctrl-T: the character before the cursor and the one under it
    undo,             // Ctrl-_: the last change to the line taken back
    prefix,           // Ctrl-X: the next key with it is one command (Ctrl-X Ctrl-U undo)
    clear_line,       // Esc alone
    history_back,
    history_forward,
    repaint,  // Ctrl-L
    paste_start,
    paste_end,
    ignored,  // any other key or sequence, read whole
};

struct KeyPress {
    Key key = Key::ignored;
    std::size_t length = 0;  // bytes it took; 0 when `bytes` holds only its beginning
};

// The key's name as the code spells it ("word_left"), for what a test or a trace says.
std::string_view name_of(Key key);

// The key at the front of `bytes` (not empty). A sequence cut short by the end of
// `bytes` gives length 0, so the caller reads on; with `complete` set nothing more is
// coming and what is there counts whole (a lone Esc is the Escape key).
KeyPress next_key(std::string_view bytes, bool complete);

}  // namespace console
