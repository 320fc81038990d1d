#include "console.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "line_reader.hpp"
#include "screen.hpp"
#include "terminal.hpp"
#include "terminal_profile.hpp"
#include "terminal_session.hpp"

namespace console {
namespace {

class Session {
  public:
    // The process's own: the standard streams and the controlling terminal, if any.
    Session();
    // No terminal; input from `input`; standard output on the screen model, if asked.
    explicit Session(LineReader::Source input, bool stdout_on_screen = false);
    // The keys typed at `port`.
    Session(TerminalPort& port, TerminalProfile profile);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Screen screen;
    // The model where something can see it: a terminal, or whoever started the session
    // unseen to look at it. Where nothing can, nothing is drawn: an unattended batch
    // would fill three screens of cells a dialogue for no one.
    Screen* drawn() { return drawn_ ? &screen : nullptr; }

    void write_standard_output(std::string_view text);
    bool read_line(std::string& line);
    void show();
    void show_before_waiting();
    void finish();
    void drop_rest_of_paste() {
        if (keys_) terminal_->drop_rest_of_paste();
    }
    bool painting() const { return terminal_ && terminal_->painting(); }
    bool input_is_terminal() const { return keys_; }
    // Keys typed at the terminal are edited first: the line is never there before it ends.
    bool line_ready() const { return !keys_ && reader_.line_ready(); }
    int input_error() const { return reader_.error(); }
    int output_error() const { return output_error_; }

  private:
    std::ptrdiff_t read_input(char* buffer, std::size_t size);
    void flush_standard_output();

    static constexpr std::size_t kStandardOutputBlock = 4096;

    std::optional<terminal::Terminal> port_;
    std::optional<TerminalSession> terminal_;
    bool keys_ = false;  // the lines are typed at the terminal, into the line editor
    bool hang_up_ends_process_ = true;
    bool stdout_on_screen_ = false;
    bool finished_ = false;
    bool drawn_ = false;
    bool output_unread_ = false;  // no one reads standard output: it is not written
    int output_error_ = 0;
    std::string standard_output_;  // written, not yet handed to stdio
    LineReader reader_;
};

Session& session();

bool no_one_reads(int error) {
    return error == EPIPE || error == EBADF;
}

// Whoever started the program may have left the descriptor non-blocking.
bool wait_until_writable(int fd) {
    pollfd out{fd, POLLOUT, 0};
    return poll(&out, 1, -1) >= 0 || errno == EINTR;
}

// Every byte, or the errno of the write that failed: a signal or a short write (a pipe
// or a terminal takes what it has room for) is no reason to drop the rest.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n == 0) {
            return EIO;  // would be tried for ever
        } else if (errno == EAGAIN) {
            if (!wait_until_writable(fd)) return errno;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

void finish_at_exit() {
    session().finish();
}

Session::Session()
    : reader_([this](char* buffer, std::size_t size) { return read_input(buffer, size); }) {
    // A reader gone from standard output is no reason to stop writing the file.
    std::signal(SIGPIPE, SIG_IGN);
    const int tty = terminal::open_controlling();
    if (tty < 0) return;
    keys_ = isatty(STDIN_FILENO) == 1;
    stdout_on_screen_ = isatty(STDOUT_FILENO) == 1;
    terminal::install_signal_handlers(tty);
    port_.emplace(tty, keys_);
    drawn_ = true;
    terminal_.emplace(screen, *port_, profile_from_environment(), keys_, port_->newline_returns());
}

Session::Session(LineReader::Source input, bool stdout_on_screen)
    : stdout_on_screen_(stdout_on_screen), drawn_(stdout_on_screen), reader_(std::move(input)) {}

Session::Session(TerminalPort& port, TerminalProfile profile)
    : keys_(true),
      hang_up_ends_process_(false),
      stdout_on_screen_(true),
      drawn_(true),
      reader_(nullptr) {
    terminal_.emplace(screen, port, profile, true, false);
}

// The session outlives every static object, so the exit handler can still use it.
std::unique_ptr<Session>& session_slot() {
    static auto* const slot = new std::unique_ptr<Session>;
    return *slot;
}

// The slot's session, for the console operations: an unattended batch makes dozens a
// dialogue.
Session* g_session = nullptr;

Session& session() {
    if (g_session) return *g_session;
    std::unique_ptr<Session>& slot = session_slot();
    if (!slot) {
        slot = std::make_unique<Session>();
        std::atexit(finish_at_exit);
    }
    g_session = slot.get();
    return *slot;
}

void Session::write_standard_output(std::string_view text) {
    if (stdout_on_screen_ && (painting() || !terminal_)) {
        screen.write_unattributed(text);
    } else {
        // Kept here, as stdio would keep it, but at the cost of a copy: a batch writes
        // a prompt for every dialogue.
        standard_output_.append(text);
        if (standard_output_.size() >= kStandardOutputBlock) flush_standard_output();
    }
}

void Session::flush_standard_output() {
    if (standard_output_.empty()) return;
    // After a failure the run is ending: nothing more is tried, so nothing is written
    // out of order.
    if (!output_unread_ && output_error_ == 0) {
        const int error = write_all(STDOUT_FILENO, standard_output_);
        if (no_one_reads(error)) {
            output_unread_ = true;
        } else {
            output_error_ = error;
        }
    }
    standard_output_.clear();
}

Session::~Session() {
    flush_standard_output();
}

std::ptrdiff_t Session::read_input(char* buffer, std::size_t size) {
    // Nothing that was written may wait in a buffer while the program waits for input.
    flush_standard_output();
    std::fflush(stdout);
    if (output_error_ != 0) return 0;
    if (terminal_) {
        const TerminalPort::Read read = terminal_->read_input(buffer, size);
        if (read.status == TerminalPort::Status::ready)
            return static_cast<std::ptrdiff_t>(read.bytes);
        if (read.status != TerminalPort::Status::failed) return 0;
        errno = read.error;
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, size);
        if (n >= 0) return n;
        if (errno == EAGAIN) {
            // Left non-blocking by whoever started the program: nothing yet is a wait.
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (poll(&input, 1, -1) < 0 && errno != EINTR) return -1;
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

bool Session::read_line(std::string& line) {
    // Lines read ahead are not taken either: the run ends where standard output failed.
    if (output_error_ != 0) return false;
    if (!keys_) return reader_.next_text(line);
    flush_standard_output();
    std::fflush(stdout);
    if (output_error_ != 0) return false;
    switch (terminal_->read_line(line)) {
        case TerminalSession::LineEnd::line:
            return true;
        case TerminalSession::LineEnd::end_of_input:
            return false;
        case TerminalSession::LineEnd::hung_up:
            if (!hang_up_ends_process_) return false;
            break;
    }
    // Every answer typed is in the file already: nothing more is asked or written.
    terminal::end_by_hangup();
}

void Session::show() {
    if (terminal_) terminal_->refresh();
}

void Session::show_before_waiting() {
    if (terminal_ && !terminal_->typed_ahead()) terminal_->refresh();
}

void Session::finish() {
    if (finished_) return;
    finished_ = true;
    flush_standard_output();
    std::fflush(stdout);
    if (!terminal_) return;
    terminal::SignalBlock block;
    terminal_->finish();
    terminal::restore_modes();
}

}  // namespace

void clrscr() {
    if (Screen* s = session().drawn()) s->clear();
}
void textcolor(int colour) {
    if (Screen* s = session().drawn()) s->set_foreground(colour);
}
void textbackground(int colour) {
    if (Screen* s = session().drawn()) s->set_background(colour);
}
void gotoxy(int column, int row) {
    if (Screen* s = session().drawn()) s->move_cursor(column, row);
}
void cputs(std::string_view text) {
    if (Screen* s = session().drawn()) s->write(text);
}
void cprintf(std::string_view text) {
    if (Screen* s = session().drawn()) s->write(text);
}

void puts(std::string_view text) {
    Session& s = session();
    s.write_standard_output(text);
    s.write_standard_output("\n");
}

void printf(std::string_view text) {
    session().write_standard_output(text);
}
bool gets(std::string& line) {
    return session().read_line(line);
}
void show() {
    session().show();
}
void show_before_waiting() {
    session().show_before_waiting();
}
void finish() {
    session().finish();
}
void drop_rest_of_paste() {
    session().drop_rest_of_paste();
}
bool painting() {
    return session().painting();
}
bool input_is_terminal() {
    return session().input_is_terminal();
}
bool line_ready() {
    return session().line_ready();
}
const Screen& screen() {
    return session().screen;
}

void start_unattended(std::function<std::ptrdiff_t(char*, std::size_t)> input) {
    std::unique_ptr<Session>& slot = session_slot();
    if (!slot) std::atexit(finish_at_exit);
    slot = std::make_unique<Session>(std::move(input));
    g_session = slot.get();
}

void start_unseen() {
    std::unique_ptr<Session>& slot = session_slot();
    if (!slot) std::atexit(finish_at_exit);
    slot = std::make_unique<Session>([](char*, std::size_t) -> std::ptrdiff_t { return 0; }, true);
    g_session = slot.get();
}

void start_on_terminal(TerminalPort& port, TerminalProfile profile) {
    std::unique_ptr<Session>& slot = session_slot();
    if (!slot) std::atexit(finish_at_exit);
    slot = std::make_unique<Session>(port, profile);
    g_session = slot.get();
}

int input_error() {
    return session().input_error();
}

int output_error() {
    return session().output_error();
}

}  // namespace console
