/*
 * Keeps the controlling terminal usable when a signal ends, stops or resumes the program, and
 * offers helpers to write to it and query its size and modes. install_signal_handlers stores the
 * descriptor the handlers use, while set_farewell and ensure_line_mode fill the state that
 * leave_terminal_usable sends back. The continue and resize handlers only raise flags, which the
 * two take functions read and clear. SignalBlock holds back the same signals the handlers mask, so
 * shared state can change without a handler seeing it half done.
 */
#include "terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace console::terminal {
namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int g_fd = -1;
std::array<char, 1024> g_farewell{};
volatile sig_atomic_t g_farewell_length = 0;
volatile sig_atomic_t g_repaint = 0;
volatile sig_atomic_t g_resized = 0;
termios g_saved_modes{};
volatile sig_atomic_t g_modes_changed = 0;
termios g_line_modes{};

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals)
        sigaddset(&set, s);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

// Only async-signal-safe calls from here on.
void leave_terminal_usable() {
    if (g_fd < 0) return;
    const char* p = g_farewell.data();
    auto left = static_cast<std::size_t>(g_farewell_length);
    while (left > 0) {
        const ssize_t n = ::write(g_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // Any other error gives up the rest of the farewell, but the modes below are still
        // restored.
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (g_modes_changed) tcsetattr(g_fd, TCSADRAIN, &g_saved_modes);
}

void on_ending_signal(int sig) {
    const int saved_errno = errno;
    leave_terminal_usable();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered as soon as this handler returns, and ends the process
    errno = saved_errno;
}

void on_stop(int) {
    const int saved_errno = errno;
    leave_terminal_usable();
    // The default action must be back before the unblock, or the raise would enter this handler
    // again; without the unblock, the raised stop would stay pending until the handler returns.
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Running again.
    install_signal_handlers(g_fd);
    // The user's modes were put back before the stop, so the line modes are applied again.
    if (g_modes_changed) tcsetattr(g_fd, TCSADRAIN, &g_line_modes);
    g_repaint = 1;
    errno = saved_errno;
}

void on_continue(int) {
    g_repaint = 1;
}
void on_resize(int) {
    g_resized = 1;
}

void handle(int sig, void (*handler)(int)) {
    struct sigaction old {};
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    // Handlers hold each other off, so two never send the farewell at once.
    action.sa_mask = handled_signals();
    action.sa_flags = 0;  // no restart: a wait for input ends and the repaint happens
    sigaction(sig, &action, nullptr);
}

}  // namespace

int open_controlling() {
    return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Size size_of(int fd) {
    winsize ws{};
    // One zero dimension discards both: 0 columns by 40 rows gives 80 by 25.
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {80, 25};
    return {ws.ws_col, ws.ws_row};
}

void ensure_line_mode(int fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return;
    g_saved_modes = modes;
    g_line_modes = modes;
    // Both flags must be set: ICANON without ECHO still goes on to the change.
    if ((modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO)) return;
    g_line_modes.c_lflag |= ICANON | ECHO | ECHOE | ECHOK;
    if (tcsetattr(fd, TCSADRAIN, &g_line_modes) == 0) g_modes_changed = 1;
}

void restore_modes() {
    if (g_modes_changed && g_fd >= 0) tcsetattr(g_fd, TCSADRAIN, &g_saved_modes);
    // Once cleared, a later signal sends the farewell but leaves the modes alone.
    g_modes_changed = 0;
}

bool echoes_control_as_caret(int fd) {
    termios modes{};
    return tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ECHOCTL) != 0;
}

bool newline_returns(int fd) {
    termios modes{};
    return tcgetattr(fd, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
}

void set_farewell(std::string_view bytes) {
    // Longer input is cut: of 1500 bytes, the first 1024 are kept.
    const std::size_t n = std::min(bytes.size(), g_farewell.size());
    std::memcpy(g_farewell.data(), bytes.data(), n);
    g_farewell_length = static_cast<sig_atomic_t>(n);
}

void install_signal_handlers(int fd) {
    g_fd = fd;
    for (int s : kEndingSignals)
        handle(s, on_ending_signal);
    handle(SIGTSTP, on_stop);
    handle(SIGCONT, on_continue);
    handle(SIGWINCH, on_resize);
}

bool take_repaint_request() {
    // A signal between this read and the clear would be lost unless the handled signals are
    // blocked.
    const bool asked = g_repaint != 0;
    g_repaint = 0;
    return asked;
}

bool take_resize_request() {
    const bool asked = g_resized != 0;
    g_resized = 0;
    return asked;
}

SignalBlock::SignalBlock() {
    const sigset_t set = handled_signals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() {
    // Restoring the earlier mask, not unblocking the set, lets blocks nest.
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace console::terminal
