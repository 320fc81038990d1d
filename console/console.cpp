#include "console.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "console/input/line_reader.hpp"
#include "console/painter/terminal_profile.hpp"
#include "console/process/every_byte.hpp"
#include "console/process/process_signals.hpp"
#include "console/screen/screen.hpp"
#include "console/terminal/terminal.hpp"
#include "console/terminal/terminal_session.hpp"

namespace console {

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
    // Where standard output is never the screen: a console writes into it itself.
    OutputBlock* plain_output() { return stdout_on_screen_ ? nullptr : &standard_output_; }
    bool read_line(std::string& line);
    // What Up calls back at the next line typed at the terminal, and at it alone.
    void offer(std::span<const std::string> recall) { recall_ = recall; }
    void show();
    void show_before_waiting();
    void finish();
    void drop_rest_of_paste() {
        if (keys_) terminal_->drop_rest_of_paste();
    }
    void set_before_waiting(std::function<bool()> hook) { before_waiting_ = std::move(hook); }
    bool painting() const { return terminal_ && terminal_->painting(); }
    bool input_is_terminal() const { return keys_; }
    // Keys typed at the terminal are edited first: the line is never there before it ends.
    bool line_ready() const { return !keys_ && reader_.line_ready(); }
    int input_error() const { return reader_.error(); }
    int output_error() const { return output_error_; }
    std::uint64_t lines_read() const { return keys_ ? lines_typed_ : reader_.lines(); }
    // A script's lines, where the input is not the terminal.
    LineReader* script_lines() { return keys_ ? nullptr : &reader_; }
    // A line typed at the terminal is never cut: the editor holds what it keeps.
    std::uint64_t last_line_length(std::string_view line) const {
        return keys_ ? line.size() : reader_.text_length();
    }

  private:
    std::ptrdiff_t read_input(char* buffer, std::size_t size);
    bool read_next_line(std::string& line);
    void flush_standard_output();
    void write_standard_output_now(std::string_view bytes);

    std::optional<terminal::Terminal> port_;
    std::optional<TerminalSession> terminal_;
    bool keys_ = false;  // the lines are typed at the terminal, into the line editor
    bool hang_up_ends_process_ = true;
    bool stdout_on_screen_ = false;
    bool finished_ = false;
    bool drawn_ = false;
    bool output_unread_ = false;  // no one reads standard output: it is not written
    int output_error_ = 0;
    std::uint64_t lines_typed_ = 0;
    OutputBlock standard_output_;  // written, not yet handed to stdio
    std::function<bool()> before_waiting_;
    std::span<const std::string> recall_;
    LineReader reader_;
};

namespace {

bool no_one_reads(int error) {
    return error == EPIPE || error == EBADF;
}

// Whoever started the program may have left the descriptor non-blocking.
bool wait_until_writable(int fd) {
    pollfd out{fd, POLLOUT, 0};
    return poll(&out, 1, -1) >= 0 || errno == EINTR;
}

// Every byte, or the errno of the write that failed; a descriptor left non-blocking is
// waited for.
int write_all(int fd, std::string_view bytes) {
    std::size_t sent = 0;
    return write_every_byte(
        bytes, sent, [fd](const char* data, std::size_t size) { return ::write(fd, data, size); },
        [fd] { return wait_until_writable(fd) ? 0 : errno; });
}

}  // namespace

Session::Session()
    : reader_([this](char* buffer, std::size_t size) { return read_input(buffer, size); }) {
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

void Session::write_standard_output(std::string_view text) {
    if (stdout_on_screen_ && (painting() || !terminal_)) {
        screen.write_unattributed(text);
        return;
    }
    if (!standard_output_.takes(text)) flush_standard_output();
    if (standard_output_.takes(text)) {
        standard_output_.append(text);
    } else {
        write_standard_output_now(text);
    }
}

void Session::flush_standard_output() {
    if (standard_output_.empty()) return;
    write_standard_output_now(standard_output_.bytes());
    standard_output_.clear();
}

void Session::write_standard_output_now(std::string_view bytes) {
    // After a failure the run is ending: nothing more is tried, so nothing is written
    // out of order.
    if (output_unread_ || output_error_ != 0) return;
    const int error = write_all(STDOUT_FILENO, bytes);
    if (no_one_reads(error)) {
        output_unread_ = true;
    } else {
        output_error_ = error;
    }
}

Session::~Session() {
    flush_standard_output();
}

std::ptrdiff_t Session::read_input(char* buffer, std::size_t size) {
    // A script's answers are read all the same, whatever the wait's hook says: none may
    // be taken for a menu choice.
    if (before_waiting_) before_waiting_();
    // Nothing that was written may wait in a buffer while the program waits for input.
    flush_standard_output();
    std::fflush(stdout);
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
    if (!read_next_line(line)) return false;
    if (keys_) ++lines_typed_;
    return true;
}

bool Session::read_next_line(std::string& line) {
    // A script's prompts are a by-product of its run: its answers are read on whatever
    // became of them.
    if (!keys_) return reader_.next_text(line);
    // The operator answers what the screen shows: where it cannot be shown, nothing more
    // is asked.
    if (output_error_ != 0) return false;
    if (before_waiting_ && !before_waiting_()) return false;
    flush_standard_output();
    std::fflush(stdout);
    if (output_error_ != 0) return false;
    switch (terminal_->read_line(line, recall_)) {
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
    signals::SignalBlock block;
    terminal_->finish();
    terminal::restore_modes();
}

Console::Console() : Console(std::make_unique<Session>()) {}
Console::Console(std::unique_ptr<Session> session)
    : session_(std::move(session)),
      drawn_(session_->drawn()),
      plain_output_(session_->plain_output()),
      script_lines_(session_->script_lines()) {}
Console::~Console() {
    if (session_) session_->finish();
}
Console::Console(Console&& other) noexcept
    : session_(std::move(other.session_)),
      drawn_(std::exchange(other.drawn_, nullptr)),
      plain_output_(std::exchange(other.plain_output_, nullptr)),
      script_lines_(std::exchange(other.script_lines_, nullptr)) {}
Console& Console::operator=(Console&& other) noexcept {
    if (this != &other && session_) session_->finish();
    session_ = std::move(other.session_);
    drawn_ = std::exchange(other.drawn_, nullptr);
    plain_output_ = std::exchange(other.plain_output_, nullptr);
    script_lines_ = std::exchange(other.script_lines_, nullptr);
    return *this;
}

Console Console::unattended(std::function<std::ptrdiff_t(char*, std::size_t)> input) {
    return Console(std::make_unique<Session>(std::move(input)));
}
Console Console::unseen() {
    return Console(
        std::make_unique<Session>([](char*, std::size_t) -> std::ptrdiff_t { return 0; }, true));
}
Console Console::on_terminal(TerminalPort& port, TerminalProfile profile) {
    return Console(std::make_unique<Session>(port, profile));
}

void Console::write_standard_output(std::string_view text) {
    session_->write_standard_output(text);
}
bool Console::gets(std::string& line) {
    return session_->read_line(line);
}
bool Console::gets(std::string& line, std::span<const std::string> recall) {
    session_->offer(recall);
    const bool read = session_->read_line(line);
    session_->offer({});  // the answers are the caller's, for this line alone
    return read;
}
void Console::set_before_waiting(std::function<bool()> before_waiting) {
    session_->set_before_waiting(std::move(before_waiting));
}
void Console::show() {
    session_->show();
}
void Console::show_before_waiting() {
    session_->show_before_waiting();
}
void Console::finish() {
    session_->finish();
}
void Console::drop_rest_of_paste_typed() {
    session_->drop_rest_of_paste();
}
bool Console::painting() const {
    return session_->painting();
}
bool Console::line_ready() const {
    return session_->line_ready();
}
const Screen& Console::screen() const {
    return session_->screen;
}
int Console::input_error() const {
    return session_->input_error();
}
int Console::output_error() const {
    return session_->output_error();
}
std::uint64_t Console::lines_read() const {
    return session_->lines_read();
}
std::uint64_t Console::last_line_length(std::string_view line) const {
    return session_->last_line_length(line);
}

}  // namespace console
