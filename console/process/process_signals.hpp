// The process's signals: those that end it (from outside, or a crash) and the three a
// terminal session handles besides. Each ending handler leaves the terminal usable and
// undoes what a dialogue made before the process dies of its signal; a block holds them
// all back around a step that must not be cut. Process-wide state, as errno is.
#pragma once

#include <signal.h>

namespace console::signals {

// What the whole process is set to once, where it starts: a reader gone from standard
// output is no reason to stop writing the file (SIGPIPE ignored), and a write past the
// file size limit fails as a write (SIGXFSZ ignored), the old KOVA.CFG kept, instead of
// killing the program in the middle of it.
void settle_process();

// Handles every signal whose default ends the process, crashes among them: the handler
// calls the terminal's leave, then `undo`, then the process dies of the signal. `undo`
// may call only async-signal-safe functions. One ignored when the program started stays
// ignored.
void install_ending_handlers(void (*undo)());
// The same with the `undo` given before, if any: for a terminal's session, whose own
// handlers come with these.
void handle_ending_signals();

// What every ending handler does first, where there is a terminal: its farewell and the
// user's modes. Async-signal-safe.
void set_terminal_leave(void (*leave)());
// The undo, called as a handler would, for an ending that is not a signal's.
void undo_before_dying();

// Every signal a handler holds back while it runs: the ending ones and the terminal's.
sigset_t handled();
// `handler` for `sig`, with the handled signals held back while it runs and no restart
// of an interrupted call, so a wait ends; nothing for a signal ignored from the start.
void handle(int sig, void (*handler)(int));

// Holds the handled signals back: while the terminal and its farewell are changed, and
// while a file takes its name.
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

}  // namespace console::signals
