// The answer line on a terminal that takes no escape sequences (TERM=dumb): the cursor
// moves only forward, nothing is erased, so what the terminal's last line shows is the
// one thing the operator can read. It must be the answer as it stands after every key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/painter/terminal_profile.hpp"
#include "console/screen/screen.hpp"
#include "console/terminal/terminal_session.hpp"
#include "tests/support/emulated_terminal.hpp"

namespace {

using console::TerminalSession;

console::TerminalProfile dumb_terminal() {
    console::TerminalProfile p;
    p.escapes = false;
    p.colours = console::Colours::none;
    return p;
}

struct PlainCase {
    const char* name;
    std::vector<std::string> keys;  // each read on its own, as typed
    std::string line;               // the answer as it stands after them
};

const std::string kLeft = "\x1b[D";
const std::string kHome = "\x01";
const std::string kBackspace = "\x7f";
const std::string kKillLine = "\x15";

TEST(PlainTerminal, TheLastLineShownIsTheAnswerAsItStands) {
    const PlainCase cases[] = {
        {"typed at the end", {"a", "b", "c"}, "abc"},
        {"inserted before the last character", {"abc", kLeft, "X"}, "abXc"},
        {"inserted at the start", {"abc", kHome, "Z"}, "Zabc"},
        {"the last character taken back", {"abc", kBackspace}, "ab"},
        {"a character taken back inside", {"abc", kLeft, kBackspace}, "ac"},
        {"the whole line killed", {"abc", kKillLine}, ""},
        {"killed, then typed again", {"abc", kKillLine, "d"}, "d"},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.name);
        console::Screen screen;
        EmulatedTerminal terminal;
        TerminalSession session(screen, terminal, dumb_terminal(), true, false);
        screen.clear();
        screen.write("? ");
        for (const std::string& key : c.keys)
            terminal.type(key);
        // Each key painted before the session waits for the next; the keys run out
        // before Enter, so what the terminal shows is the line being edited.
        std::string line;
        ASSERT_EQ(session.read_line(line), TerminalSession::LineEnd::hung_up);
        std::string shown = "? " + c.line;
        shown.erase(shown.find_last_not_of(' ') + 1);  // as the row's text is read
        EXPECT_EQ(terminal.shown().row_text(terminal.shown().cursor_row()), shown);
        EXPECT_EQ(terminal.written().find('\x1b'), std::string::npos);
    }
}

// Keys typed at the end of the answer go out as they are, on the line already shown.
TEST(PlainTerminal, TypingAtTheEndSendsOnlyTheKeys) {
    console::Screen screen;
    EmulatedTerminal terminal;
    TerminalSession session(screen, terminal, dumb_terminal(), true, false);
    screen.clear();
    screen.write("? ");
    for (const char* key : {"a", "b", "c"})
        terminal.type(key);
    std::string line;
    ASSERT_EQ(session.read_line(line), TerminalSession::LineEnd::hung_up);
    EXPECT_EQ(terminal.written(), "? abc");
}

}  // namespace
