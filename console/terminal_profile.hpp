// What the terminal can show: escape sequences or none, how many colours, which
// character set. Read from the environment once, at start.
#pragma once

namespace console {

enum class Colours { none, ansi16, truecolor };
enum class Charset { utf8, cp437, ascii };

struct TerminalProfile {
    bool escapes = true;  // false on a dumb terminal: plain text only
    Colours colours = Colours::ansi16;
    Charset charset = Charset::utf8;
};

// Null pointers stand for unset variables; `codeset` is the locale's character set.
TerminalProfile profile_from(const char* term, const char* colorterm, const char* no_color,
                             const char* codeset);

// Sets the character-type locale from the environment and reads TERM, COLORTERM and
// NO_COLOR.
TerminalProfile profile_from_environment();

}  // namespace console
