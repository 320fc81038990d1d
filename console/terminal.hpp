// The controlling terminal: its modes while the program reads keys itself, the signals
// after which it must still be usable, and the waits for input and output.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

#include "terminal_port.hpp"

namespace console::terminal {

// The controlling terminal for writing, or -1 where there is none.
int open_controlling();

// Every signal whose default is to end the program, crashes among them, leaves the
// terminal usable first: the farewell, the user's modes; then the program dies of it.
// One ignored when the program started stays ignored. A stop restores the terminal
// before it and puts the handlers back after it; a continue or a new size is an event
// for the session. No handler restarts an interrupted call, so a wait ends and repaints.
void install_signal_handlers(int tty);

// The ending signals and crashes handled where there is no terminal too, and `undo`
// called in each handler, and at a hang-up, before the process dies of it. `undo` may
// call only async-signal-safe functions. The file size limit's signal is ignored, so
// that a write past it fails as a write.
void install_ending_handlers(void (*undo)());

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

// Holds the handled signals back while the terminal and the farewell are changed.
class SignalBlock {
  public:
    SignalBlock();
    ~SignalBlock();
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
    // The mask to wait under, so a signal can end the wait and nothing else.
    const sigset_t& previous() const { return previous_; }

  private:
    sigset_t previous_;
};

}  // namespace console::terminal
