// What the terminal can show: escape sequences or none, how many colours, which
// character set. Read from the environment once, at start.
#pragma once

namespace console {

enum class Colours { none, ansi16, truecolor };
enum class Charset { utf8, cp437, ascii };

// The wait for a key's sequence, unless ESCDELAY (milliseconds, as ncurses reads it) asks
// for another.
inline constexpr int kSequenceWaitMs = 50;
inline constexpr int kLongestSequenceWaitMs = 10000;

struct TerminalProfile {
    bool escapes = true;  // false on a dumb terminal: plain text only
    Colours colours = Colours::ansi16;
    Charset charset = Charset::utf8;
    // false where an erase fills in the terminal's own background whatever colour is set
    // (GNU screen without its defbce): blanks in any other background are written.
    bool erases_in_colour = true;
    // The cursor's shape can be set (DECSCUSR); the Linux console takes no such sequence.
    bool cursor_shapes = true;
    // How long the rest of a key's sequence may take after a read that ended inside it,
    // before what came counts whole (a lone Esc is the Escape key). A terminal sends a
    // key's sequence in one write: the wait is for slow links alone.
    int sequence_wait_ms = kSequenceWaitMs;
    // xterm itself, whose Alt is made to send Esc before the key: other terminals that
    // call themselves xterm lack its save and restore of the mode, and tmux and GNU
    // screen do not pass the mode on.
    bool meta_sends_escape = false;
};

// Null pointers stand for unset variables; `codeset` is the locale's character set.
TerminalProfile profile_from(const char* term, const char* colorterm, const char* no_color,
                             const char* codeset);

// Whether erasing takes the background set; null pointers stand for unset variables.
// tmux erases in colour whatever its TERM says, GNU screen (STY set) does not.
bool erases_in_colour(const char* term, const char* sty, const char* tmux);

// Whether the terminal is xterm itself: it sets XTERM_VERSION for its children, which
// a tmux or GNU screen session (TMUX, STY) inherits but does not speak for.
bool is_xterm_itself(const char* term, const char* xterm_version, const char* tmux,
                     const char* sty);

// ESCDELAY's wait: a whole number of milliseconds up to kLongestSequenceWaitMs; the
// default for an unset, empty or malformed one.
int sequence_wait_from(const char* escdelay);

// Sets the character-type locale from the environment and reads TERM, COLORTERM and
// NO_COLOR, STY and TMUX, ESCDELAY and XTERM_VERSION.
TerminalProfile profile_from_environment();

}  // namespace console
