#include "terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include "console/process/every_byte.hpp"
#include "console/process/process_signals.hpp"

namespace console::terminal {
namespace {

int g_tty = -1;

// The farewell a handler sends, in two slots: the program fills the one no handler reads,
// then hands it over, so a signal never finds it half written and nothing is blocked.
struct Farewell {
    std::array<char, kLongestFarewell> bytes{};
    std::size_t length = 0;
};
std::array<Farewell, 2> g_farewells{};
std::atomic<int> g_farewell_slot{0};

// Events for the session, set by handlers; taken without holding signals back.
std::atomic<bool> g_content_lost{false};
std::atomic<bool> g_resized{false};
std::atomic<bool> g_reshaped{false};
// The size the session last asked for, against which each new size is seen.
std::atomic<int> g_columns_asked{0};
std::atomic<int> g_rows_asked{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// A byte in this pipe wakes the wait for input when a handler has set an event, however
// close to the wait the signal came; the wait needs no signal mask of its own.
std::array<int, 2> g_wake = {-1, -1};

// The modes are those of standard input, the terminal the keys come from.
constexpr int kKeys = STDIN_FILENO;
termios g_user_modes{};
termios g_our_modes{};
volatile sig_atomic_t g_modes_ours = 0;

// Only async-signal-safe calls from here to the handlers' end.

// The terminal's output may be stopped (Ctrl-S): the farewell is given up rather than
// waited for, so the signal still ends the program.
void leave_terminal_usable() {
    if (g_tty < 0) return;
    const Farewell& farewell = g_farewells[static_cast<std::size_t>(g_farewell_slot.load())];
    const char* p = farewell.bytes.data();
    std::size_t left = farewell.length;
    while (left > 0) {
        const ssize_t n = ::write(g_tty, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    restore_modes();
}

void wake_the_wait() {
    const char byte = 0;
    if (g_wake[1] >= 0 && ::write(g_wake[1], &byte, 1) < 0) {
        // Full: the wait has bytes enough to wake it.
    }
}

void on_stop(int) {
    const int saved_errno = errno;
    leave_terminal_usable();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Running again: the session sets its modes again before it next reads.
    install_signal_handlers(g_tty);
    g_content_lost = true;
    g_resized = true;
    wake_the_wait();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    g_content_lost = true;
    g_resized = true;
    wake_the_wait();
    errno = saved_errno;
}
// A size looked at here, not only when the session next paints: a terminal made smaller
// and then as large again has scrolled or cut what it showed.
void note_reshape() {
    winsize ws{};
    if (g_tty < 0 || ioctl(g_tty, TIOCGWINSZ, &ws) != 0) return;
    if (ws.ws_col != g_columns_asked || ws.ws_row != g_rows_asked) g_reshaped = true;
}

void on_resize(int) {
    const int saved_errno = errno;
    note_reshape();
    g_resized = true;
    wake_the_wait();
    errno = saved_errno;
}

// The program draws every key itself: no echo, no line editing by the terminal, and
// CR kept apart from LF, so a pasted CR LF ends one line. Signals keys stay the user's.
termios modes_for_keys(termios modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

bool in_foreground() {
    const pid_t group = tcgetpgrp(kKeys);
    return group < 0 || group == getpgrp();
}

// Whatever the modes are when the program takes the terminal (at start, after a stop)
// are the user's: a shell may have set them while the program was stopped.
void take_modes() {
    if (g_modes_ours) return;
    termios now{};
    if (tcgetattr(kKeys, &now) != 0) return;
    const termios ours = modes_for_keys(now);
    if (tcsetattr(kKeys, TCSANOW, &ours) != 0) return;
    g_user_modes = now;
    if (tcgetattr(kKeys, &g_our_modes) != 0) g_our_modes = ours;
    g_modes_ours = 1;
}

// A program in the background that reads the terminal is stopped until it is brought
// to the foreground; the shell's modes are not taken for the user's meanwhile.
bool wait_for_foreground() {
    if (in_foreground()) return true;
    kill(0, SIGTTIN);
    sigset_t pending;
    sigpending(&pending);
    // An orphaned group is never stopped and never given the terminal.
    return sigismember(&pending, SIGCONT) == 1 || in_foreground();
}

// Lets the handled signals in while the terminal cannot take more output.
bool wait_to_write(int fd) {
    sigset_t open;
    sigprocmask(SIG_SETMASK, nullptr, &open);
    const sigset_t handled = signals::handled();
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&handled, s) == 1) sigdelset(&open, s);
    }
    pollfd out{fd, POLLOUT, 0};
    return ppoll(&out, 1, nullptr, &open) >= 0 || errno == EINTR;
}

}  // namespace

int open_controlling() {
    // Non-blocking, so a signal handler's farewell never waits on a stopped terminal.
    return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
}

void install_signal_handlers(int tty) {
    g_tty = tty;
    if (g_wake[0] < 0 && pipe2(g_wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) g_wake = {-1, -1};
    signals::set_terminal_leave(leave_terminal_usable);
    signals::handle_ending_signals();
    signals::handle(SIGTSTP, on_stop);
    signals::handle(SIGCONT, on_continue);
    signals::handle(SIGWINCH, on_resize);
}

void restore_modes() {
    if (g_modes_ours) tcsetattr(kKeys, TCSANOW, &g_user_modes);
    g_modes_ours = 0;
}

void end_by_hangup() {
    // As a handler runs, the ending signals held back: one arriving in the middle of the
    // undo would end the process before it is done.
    const sigset_t handled = signals::handled();
    sigprocmask(SIG_BLOCK, &handled, nullptr);
    restore_modes();
    signals::undo_before_dying();
    signal(SIGHUP, SIG_DFL);
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hangup, nullptr);
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}

Terminal::Terminal(int tty, bool keys) : tty_(tty), keys_(keys) {
    if (!keys_) return;
    signals::SignalBlock block;
    // From the start, so nothing typed while the first screen is drawn is echoed.
    if (in_foreground()) take_modes();
}

TerminalPort::Read Terminal::read(char* buffer, std::size_t size, int timeout_ms) {
    if (g_content_lost || g_resized) return {Status::interrupted};
    // The modes are the user's at the start and after every stop, and only then may the
    // program be in the background: only then is the foreground looked at.
    if (keys_ && !g_modes_ours) {
        signals::SignalBlock block;
        if (!wait_for_foreground()) return {Status::hung_up};
        if (!in_foreground()) return {Status::interrupted};
        take_modes();
    }
    std::array<pollfd, 2> waits = {{{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}}};
    const int ready = ::poll(waits.data(), g_wake[0] >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0)
        return errno == EINTR ? Read{Status::interrupted} : Read{Status::failed, 0, errno};
    if (waits[1].revents & POLLIN) {
        std::array<char, 64> wakes;
        while (::read(g_wake[0], wakes.data(), wakes.size()) > 0) {
        }
        return {Status::interrupted};
    }
    if (ready == 0) return {Status::timed_out};
    const ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n > 0) return {Status::ready, static_cast<std::size_t>(n)};
    if (n == 0) return {keys_ ? Status::hung_up : Status::ended};
    if (errno == EINTR || errno == EAGAIN) return {Status::interrupted};
    if (keys_ && errno == EIO) return {Status::hung_up};
    return {Status::failed, 0, errno};
}

bool Terminal::write(std::string_view bytes) {
    std::size_t sent = 0;
    return write_every_byte(
               bytes, sent,
               [this](const char* data, std::size_t size) { return ::write(tty_, data, size); },
               [this] { return wait_to_write(tty_) ? 0 : EIO; }) == 0;
}

Size Terminal::size() {
    winsize ws{};
    if (ioctl(tty_, TIOCGWINSZ, &ws) != 0) ws = {};
    g_columns_asked = ws.ws_col;
    g_rows_asked = ws.ws_row;
    if (ws.ws_col == 0 || ws.ws_row == 0) return {80, 25};
    return {ws.ws_col, ws.ws_row};
}

TerminalPort::Events Terminal::take_events() {
    return Events{g_resized.exchange(false), g_content_lost.exchange(false),
                  g_reshaped.exchange(false)};
}

void Terminal::set_farewell(std::string_view bytes) {
    const int next = 1 - g_farewell_slot.load();
    Farewell& farewell = g_farewells[static_cast<std::size_t>(next)];
    farewell.length = std::min(bytes.size(), farewell.bytes.size());
    std::copy_n(bytes.begin(), farewell.length, farewell.bytes.begin());
    g_farewell_slot = next;
}

bool Terminal::newline_returns() const {
    termios modes{};
    return tcgetattr(tty_, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
}

}  // namespace console::terminal
