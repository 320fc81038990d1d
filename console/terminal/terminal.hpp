// The controlling terminal: its modes while the program reads keys itself, the signals
// after which it must still be usable, and the waits for input and output.
#pragma once

#include <termios.h>

#include <string_view>

#include "terminal_port.hpp"

namespace console::terminal {

// The controlling terminal for writing, or -1 where there is none.
int open_controlling();

// Every signal whose default is to end the program, crashes among them, leaves the
// terminal usable first (process_signals.hpp): the farewell, the user's modes; then the
// program dies of it. A stop restores the terminal before it and puts the handlers back
// after it; a continue or a new size is an event for the session. No handler restarts
// an interrupted call, so a wait ends and repaints.
void install_signal_handlers(int tty);

// Ends the program as a hang-up signal does, for a terminal that went away.
[[noreturn]] void end_by_hangup();

// The user's modes back, at the program's end; nothing if they were never changed.
void restore_modes();

// The controlling terminal as a session's port. With `keys` the keys are read from
// standard input, a terminal, in the modes the line editor needs; else standard input
// is a file or pipe, read as it comes.
class Terminal final : public TerminalPort {
  public:
    Terminal(int tty, bool keys);
    Read read(char* buffer, std::size_t size, int timeout_ms) override;
    bool write(std::string_view bytes) override;
    Size size() override;
    Events take_events() override;
    void set_farewell(std::string_view bytes) override;
    // Whether the terminal's output turns LF into CR LF.
    bool newline_returns() const;

  private:
    int tty_;
    bool keys_;
};

}  // namespace console::terminal
