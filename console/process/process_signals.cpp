#include "process_signals.hpp"

#include <array>
#include <cerrno>
#include <csignal>

namespace console::signals {
namespace {

// Every signal whose default action ends the process and that may come from outside:
// left to the default, any of them would leave the terminal raw and the dialogue's files
// behind. The real-time signals are added where they are known, at run time.
constexpr std::array kEndingSignals = {
    SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Raised by the faulting instruction itself (a trap, a refused system call among them):
// never held back, since a blocked synchronous signal kills at once.
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
// A terminal session's own: a stop, a continue, a new size.
constexpr std::array kTerminalSignals = {SIGTSTP, SIGCONT, SIGWINCH};

template <typename Each>
void for_each_ending_signal(Each each) {
    for (int s : kEndingSignals)
        each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        each(s);
}

std::array<struct sigaction, NSIG> g_crash_defaults{};

void (*volatile g_leave_terminal)() = nullptr;
// What the program must undo before it dies of a signal.
void (*volatile g_undo)() = nullptr;

// Only async-signal-safe calls from here to the handlers' end.

void leave_and_undo() {
    if (void (*const leave)() = g_leave_terminal) leave();
    undo_before_dying();
}

void on_ending_signal(int sig) {
    const int saved_errno = errno;
    leave_and_undo();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered as soon as this handler returns, and ends the process
    errno = saved_errno;
}

void on_crash(int sig) {
    leave_and_undo();
    // What was there before (the default, or a sanitizer's report) has the last word.
    sigaction(sig, &g_crash_defaults[static_cast<std::size_t>(sig)], nullptr);
    raise(sig);
}

bool ignored_from_start(int sig, struct sigaction* old) {
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    return sigaction(sig, nullptr, old) == 0 && old->sa_handler == SIG_IGN;
}

void handle_crash(int sig) {
    struct sigaction now {};
    // Installed twice (first without a terminal), it must not keep itself as the default
    // it hands the crash on to.
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == on_crash) return;
    struct sigaction& old = g_crash_defaults[static_cast<std::size_t>(sig)];
    if (ignored_from_start(sig, &old)) return;
    struct sigaction action {};
    action.sa_handler = on_crash;
    action.sa_mask = handled();
    sigaction(sig, &action, nullptr);
}

}  // namespace

void settle_process() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void install_ending_handlers(void (*undo)()) {
    g_undo = undo;
    handle_ending_signals();
}

void handle_ending_signals() {
    for_each_ending_signal([](int s) { handle(s, on_ending_signal); });
    for (int s : kCrashSignals)
        handle_crash(s);
}

void set_terminal_leave(void (*leave)()) {
    g_leave_terminal = leave;
}

void undo_before_dying() {
    if (void (*const undo)() = g_undo) undo();
}

sigset_t handled() {
    sigset_t set;
    sigemptyset(&set);
    for_each_ending_signal([&set](int s) { sigaddset(&set, s); });
    for (int s : kTerminalSignals)
        sigaddset(&set, s);
    return set;
}

void handle(int sig, void (*handler)(int)) {
    struct sigaction old {};
    if (ignored_from_start(sig, &old)) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled();
    action.sa_flags = 0;  // no restart: a wait for input ends and the repaint happens
    sigaction(sig, &action, nullptr);
}

SignalBlock::SignalBlock() {
    const sigset_t set = handled();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace console::signals
