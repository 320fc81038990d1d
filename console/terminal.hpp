// The controlling terminal: opening it, writing to it, its size and modes, and the
// signals after which it must still be usable.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace console::terminal {

struct Size {
    int columns = 0;
    int rows = 0;
};

// The controlling terminal for reading and writing, or -1 where there is none.
int open_controlling();
// Writes all of `bytes`; false once the terminal is gone.
bool write_all(int fd, std::string_view bytes);
Size size_of(int fd);

// Line editing and echo as the host gives them: canonical mode with echo. Remembers
// the modes it found, so restore() can put them back.
void ensure_line_mode(int fd);
void restore_modes();
bool echoes_control_as_caret(int fd);
bool newline_returns(int fd);

// What a signal that ends or stops the program sends the terminal first. Set it with
// the handled signals blocked (a SignalBlock), so a handler never sees half of it.
void set_farewell(std::string_view bytes);
// Interrupt, terminate, hang-up and quit end the program by their signal once the
// terminal is restored; a stop restores it first; a continue or a new size asks for a
// repaint.
void install_signal_handlers(int fd);
bool take_repaint_request();
bool take_resize_request();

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
