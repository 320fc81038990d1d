/*
 * Works out from environment strings what may be sent to the terminal and how long to wait for the
 * rest of a key's sequence. The deciding functions take their strings as arguments and keep no
 * state, so their results depend on nothing else. Only profile_from_environment touches the
 * process: it sets the locale, reads the variables, and fills in the fields that profile_from
 * leaves at their defaults.
 */
#include "terminal_profile.hpp"

#include <algorithm>

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace console {
namespace {

bool set_and_not_empty(const char* value) {
    return value != nullptr && *value != '\0';
}

Charset charset_of(std::string_view codeset) {
    if (codeset == "UTF-8" || codeset == "utf8") return Charset::utf8;
    if (codeset == "IBM437" || codeset == "CP437" || codeset == "IBM-437") return Charset::cp437;
    return Charset::ascii;
}

}  // namespace

TerminalProfile profile_from(const char* term, const char* colorterm, const char* no_color,
                             const char* codeset) {
    TerminalProfile p;
    p.charset = charset_of(codeset != nullptr ? codeset : "");
    // Without TERM nothing says the terminal understands escape sequences.
    if (!set_and_not_empty(term) || std::string_view(term) == "dumb") {
        p.escapes = false;
        p.colours = Colours::none;
        p.cursor_shapes = false;
        return p;
    }
    p.cursor_shapes = !std::string_view(term).starts_with("linux");
    // NO_COLOR outranks COLORTERM, but an empty one counts as unset. With neither deciding, the
    // default of 16 colours stands.
    if (set_and_not_empty(no_color)) {
        p.colours = Colours::none;
    } else if (colorterm != nullptr && (std::string_view(colorterm) == "truecolor" ||
                                        std::string_view(colorterm) == "24bit")) {
        p.colours = Colours::truecolor;
    }
    return p;
}

bool erases_in_colour(const char* term, const char* sty, const char* tmux) {
    if (set_and_not_empty(tmux) || !set_and_not_empty(sty) || !set_and_not_empty(term)) return true;
    return !std::string_view(term).starts_with("screen");
}

bool is_xterm_itself(const char* term, const char* xterm_version, const char* tmux,
                     const char* sty) {
    return set_and_not_empty(term) && std::string_view(term).starts_with("xterm") &&
           set_and_not_empty(xterm_version) && !set_and_not_empty(tmux) && !set_and_not_empty(sty);
}

int sequence_wait_from(const char* escdelay) {
    if (!set_and_not_empty(escdelay)) return kSequenceWaitMs;
    int wait = 0;
    for (const char* c = escdelay; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return kSequenceWaitMs;
        // Capped at every digit, so the product stays at or below 100009 and cannot overflow
        // however long the text is. "99999" reaches 9999 and then stops at 10000; a later
        // non-digit still gives the default.
        wait = std::min(kLongestSequenceWaitMs, wait * 10 + (*c - '0'));
    }
    return wait;
}

TerminalProfile profile_from_environment() {
    // Must come before nl_langinfo: a program starts in the "C" locale, and the codeset would be
    // that one's instead of the user's.
    std::setlocale(LC_CTYPE, "");
    TerminalProfile p = profile_from(std::getenv("TERM"), std::getenv("COLORTERM"),
                                     std::getenv("NO_COLOR"), nl_langinfo(CODESET));
    p.erases_in_colour =
        erases_in_colour(std::getenv("TERM"), std::getenv("STY"), std::getenv("TMUX"));
    p.sequence_wait_ms = sequence_wait_from(std::getenv("ESCDELAY"));
    p.meta_sends_escape =
        p.escapes && is_xterm_itself(std::getenv("TERM"), std::getenv("XTERM_VERSION"),
                                     std::getenv("TMUX"), std::getenv("STY"));
    return p;
}

}  // namespace console
