#include "console.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "echo.hpp"
#include "line_reader.hpp"
#include "painter.hpp"
#include "screen.hpp"
#include "terminal.hpp"
#include "terminal_profile.hpp"

namespace console {
namespace {

class Session {
  public:
    // The process's own: the standard streams and the controlling terminal, if any.
    Session();
    // No terminal; input from `input`.
    explicit Session(LineReader::Source input);
    Screen screen;

    // Brings the terminal up to the model, in one write; `closing` adds the farewell.
    void refresh(bool for_echo, bool closing = false);
    void write_standard_output(std::string_view text);
    bool read_line(std::string& line);
    void finish();
    bool painting() const { return painter_.has_value(); }
    bool input_is_terminal() const { return stdin_is_terminal_; }
    bool line_ready() const { return reader_.line_ready(); }
    int input_error() const { return reader_.error(); }

  private:
    std::ptrdiff_t read_input(char* buffer, std::size_t size);
    void model_echo(const Line& line);
    bool typed_ahead() const;
    void drop_terminal();

    int tty_ = -1;
    std::optional<Painter> painter_;
    bool stdin_is_terminal_ = false;
    bool stdout_on_screen_ = false;
    bool finished_ = false;
    LineReader reader_;
};

Session& session();

void finish_at_exit() {
    session().finish();
}

Session::Session()
    : reader_([this](char* buffer, std::size_t size) { return read_input(buffer, size); }) {
    // A reader gone from standard output is no reason to stop writing the file.
    std::signal(SIGPIPE, SIG_IGN);
    tty_ = terminal::open_controlling();
    if (tty_ >= 0) {
        painter_.emplace(profile_from_environment());
        const terminal::Size size = terminal::size_of(tty_);
        painter_->resize(size.columns, size.rows);
        terminal::ensure_line_mode(tty_);
        painter_->set_newline_returns(terminal::newline_returns(tty_));
        terminal::install_signal_handlers(tty_);
        stdin_is_terminal_ = isatty(STDIN_FILENO) == 1;
        stdout_on_screen_ = isatty(STDOUT_FILENO) == 1;
    }
}

Session::Session(LineReader::Source input) : reader_(std::move(input)) {}

// The session outlives every static object, so the exit handler can still use it.
std::unique_ptr<Session>& session_slot() {
    static auto* const slot = new std::unique_ptr<Session>;
    return *slot;
}

Session& session() {
    std::unique_ptr<Session>& slot = session_slot();
    if (!slot) {
        slot = std::make_unique<Session>();
        std::atexit(finish_at_exit);
    }
    return *slot;
}

void Session::drop_terminal() {
    painter_.reset();
    stdout_on_screen_ = false;
}

void Session::refresh(bool for_echo, bool closing) {
    if (!painter_) return;
    terminal::SignalBlock block;
    if (terminal::take_resize_request()) {
        const terminal::Size size = terminal::size_of(tty_);
        painter_->resize(size.columns, size.rows);
        painter_->invalidate();
    }
    if (terminal::take_repaint_request()) painter_->invalidate();
    std::string bytes = painter_->update(screen, for_echo);
    if (closing) bytes += painter_->farewell();
    if (!terminal::write_all(tty_, bytes)) {
        drop_terminal();
        terminal::set_farewell({});
        return;
    }
    terminal::set_farewell(closing ? std::string() : painter_->farewell());
}

void Session::write_standard_output(std::string_view text) {
    if (stdout_on_screen_) {
        screen.write_unattributed(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

std::ptrdiff_t Session::read_input(char* buffer, std::size_t size) {
    // Nothing that was written may wait in a buffer while the program waits for input.
    std::fflush(stdout);
    if (!painter_) {
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, size);
            if (n >= 0 || errno != EINTR) return n;
        }
    }
    for (;;) {
        terminal::SignalBlock block;
        // After a stop, a continue or a new size the screen is painted again.
        refresh(stdin_is_terminal_);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // The wait lets the handled signals in, and only the wait.
        if (ppoll(&input, 1, nullptr, &block.previous()) < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        const ssize_t n = ::read(STDIN_FILENO, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

void Session::model_echo(const Line& line) {
    if (!painter_ || !stdin_is_terminal_) return;
    const EchoText echo =
        echo_text(line.text, painter_->profile().charset, terminal::echoes_control_as_caret(tty_));
    const Position at = screen.cursor();
    screen.echo(echo.glyphs, line.line_end, screen.cell(at.column, at.row).attribute);
    painter_->note_echo(echo, line.line_end);
    if (line.dropped_cr || line.cut) painter_->invalidate();
}

// A line typed or pasted before its prompt was painted has been echoed wherever the
// cursor stood then: the terminal's screen is then no longer known.
bool Session::typed_ahead() const {
    if (!painter_ || !stdin_is_terminal_) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
}

bool Session::read_line(std::string& line) {
    const bool echoed_earlier = typed_ahead();
    refresh(stdin_is_terminal_);
    std::optional<Line> next = reader_.next();
    if (!next) return false;
    model_echo(*next);
    if (echoed_earlier && painter_) painter_->invalidate();
    line = std::move(next->text);
    return true;
}

void Session::finish() {
    if (finished_) return;
    finished_ = true;
    std::fflush(stdout);
    if (!painter_) return;
    terminal::SignalBlock block;
    refresh(false, true);
    terminal::restore_modes();
}

}  // namespace

void clrscr() {
    session().screen.clear();
}
void textcolor(int colour) {
    session().screen.set_foreground(colour);
}
void textbackground(int colour) {
    session().screen.set_background(colour);
}
void gotoxy(int column, int row) {
    session().screen.move_cursor(column, row);
}
void cputs(std::string_view text) {
    session().screen.write(text);
}
void cprintf(std::string_view text) {
    session().screen.write(text);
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
void finish() {
    session().finish();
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

void start_unattended(std::function<std::ptrdiff_t(char*, std::size_t)> input) {
    std::unique_ptr<Session>& slot = session_slot();
    if (!slot) std::atexit(finish_at_exit);
    slot = std::make_unique<Session>(std::move(input));
}

int input_error() {
    return session().input_error();
}
void show() {
    session().refresh(false);
}

}  // namespace console
