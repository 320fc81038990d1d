/*
 * Drives a program inside a private tmux server and reads back what its pane shows. Actions on the
 * pane are tmux command lines handed to a shell by popen, so text passes through shell_quoted once
 * for each shell that will parse it. The constructor starts the pane in a directory of its own,
 * where small files carry the shell's process id and the program's exit status out to the tests.
 * Keys and sizes take effect some time after tmux returns, so callers poll with wait_for, which
 * feeds the captured rows into a fresh VtermScreen each time.
 */
#include "tmux_session.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Within single quotes the shell takes everything literally but a single quote, which is therefore
// written as close, escaped quote, reopen: it's becomes 'it'\''s'. An empty text gives '', still
// one argument.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string run_and_read(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

}  // namespace

std::string program_path() {
    return ZUZIDEZ_BINARY;
}
std::string program() {
    return shell_quoted(program_path());
}

std::map<std::string, std::string> terminal_environment() {
    return {{"TERM", "tmux-256color"}, {"LANG", "C.UTF-8"}};
}

int foreground(const VtermScreen& s, int column, int row) {
    return ansi_index(s.cell(column - 1, row - 1).foreground.index);  // its own inverse
}

int background(const VtermScreen& s, int column, int row) {
    return ansi_index(s.cell(column - 1, row - 1).background.index);
}

bool menu_shown(const VtermScreen& s) {
    return s.row_text(19) == kPrompt;
}

TmuxSession::TmuxSession(const std::string& shell_command,
                         std::map<std::string, std::string> environment, int columns, int rows)
    : columns_(columns), rows_(rows) {
    char pattern[] = "/tmp/zuzidez-tmux-XXXXXX";
    directory_ = mkdtemp(pattern);
    socket_ = directory_ + "/.tmux-socket";
    // emplace leaves a PATH or HOME the caller has set. Otherwise HOME is the fresh directory,
    // which keeps the user's own start-up files out of the run.
    environment.emplace("PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    environment.emplace("HOME", directory_);
    std::string env = "env -i";
    for (const auto& [name, value] : environment)
        env += " " + name + "=" + shell_quoted(value);
    // The shell stays after the program, so its last screen and its status can be read.
    const std::string script = "cd " + shell_quoted(directory_) + " && echo $$ > .pid && exec " +
                               env + " sh -c " +
                               shell_quoted(shell_command + "; echo $? > .status; sleep 600");
    // The script is quoted again here as one argument of tmux. exec keeps the process id, so the
    // number in .pid is that of the sh which runs the program and then writes .status.
    tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         shell_quoted(script));
}

TmuxSession::~TmuxSession() {
    tmux("kill-server");
    // The pane's last processes may still be writing into the directory as they end.
    for (int tries = 0; tries < 50; ++tries) {
        // This overload reports a failure without throwing, which a destructor must not do. The
        // tries take about one second at most before the directory is left behind.
        std::error_code error;
        std::filesystem::remove_all(directory_, error);
        if (!error) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string TmuxSession::tmux(const std::string& arguments) {
    return run_and_read("LANG=C.UTF-8 tmux -S " + shell_quoted(socket_) + " -f /dev/null " +
                        arguments + " 2>/dev/null");
}

void TmuxSession::type(const std::string& text) {
    tmux("send-keys -t t -l " + shell_quoted(text));
}
void TmuxSession::key(const std::string& name) {
    tmux("send-keys -t t " + name);
}

void TmuxSession::paste(const std::string& text) {
    tmux("set-buffer -b answers -- " + shell_quoted(text));
    tmux("paste-buffer -p -r -b answers -t t");
}

void TmuxSession::hang_up() {
    tmux("kill-server");
}

void TmuxSession::resize(int columns, int rows) {
    // Set first, because snapshot sizes its emulator by these two.
    columns_ = columns;
    rows_ = rows;
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    // tmux may take a while, or a second asking, before the pane has its new size.
    for (int tries = 0; tries < 100; ++tries) {
        tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
        if (tmux("display -p -t t '#{pane_width}x#{pane_height}'") == size + "\n") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TmuxSession::record_output(const std::string& path) {
    // Quoted twice: the inner quotes are for the shell in which tmux runs cat, the outer ones for
    // the shell popen starts.
    tmux("pipe-pane -O -t t " + shell_quoted("cat >> " + shell_quoted(path)));
}

std::unique_ptr<VtermScreen> TmuxSession::snapshot() {
    std::string captured = tmux("capture-pane -p -e -t t");
    auto screen = std::make_unique<VtermScreen>(columns_, rows_);
    std::string fed;
    std::size_t line_start = 0;
    for (int row = 0; row < rows_ && line_start < captured.size(); ++row) {
        const std::size_t line_end = captured.find('\n', line_start);
        const std::string line = captured.substr(line_start, line_end - line_start);
        // Each row is placed by its own cursor address, row 0 by ESC[1H: a bare LF would move the
        // emulator down without going back to the first column.
        fed += "\x1b[" + std::to_string(row + 1) + "H" + line;
        if (line_end == std::string::npos) break;
        line_start = line_end + 1;
    }
    screen->feed(fed);
    return screen;
}

std::string TmuxSession::screen_text() {
    const auto s = snapshot();
    std::string out;
    for (int row = 0; row < rows_; ++row)
        out += std::to_string(row + 1) + "|" + s->row_text(row) + "\n";
    return out;
}

int TmuxSession::cursor_column() {
    // The snapshot's own cursor stands where the last captured row ended, so the pane's is asked
    // of tmux, counted from 0.
    return std::atoi(tmux("display -p -t t '#{cursor_x}'").c_str());
}
int TmuxSession::cursor_row() {
    return std::atoi(tmux("display -p -t t '#{cursor_y}'").c_str());
}

bool TmuxSession::wait_for(const std::function<bool(const VtermScreen&)>& ready,
                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tried before the clock is looked at, so ready is called at least once even with a zero
        // timeout. The snapshot is gone after the call, so ready must not keep a reference to it.
        if (ready(*snapshot())) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::wait_for_row(int row, const std::string& text) {
    // The whole row must match, without its trailing blanks: the prompt "$ " is waited for as "$".
    return wait_for([&](const VtermScreen& s) { return s.row_text(row) == text; });
}

bool TmuxSession::wait_for_text(const std::string& text) {
    return wait_for([&](const VtermScreen& s) {
        for (int row = 0; row < rows_; ++row) {
            if (s.row_text(row).find(text) != std::string::npos) return true;
        }
        return false;
    });
}

std::unique_ptr<TmuxSession> interactive_shell() {
    auto environment = terminal_environment();
    environment["PS1"] = "$ ";
    auto shell = std::make_unique<TmuxSession>("bash --norc --noprofile -i", environment);
    if (!shell->wait_for_row(0, "$")) return nullptr;
    return shell;
}

bool back_at_the_shell(TmuxSession& shell) {
    return shell.wait_for_row(0, "Returning To Your Environment") && shell.wait_for_row(1, "$");
}

std::optional<int> TmuxSession::exit_status(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string path = directory_ + "/.status";
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = read_bytes(path);
        // The redirection makes the file empty before echo fills it, so only a text ended by LF
        // counts as the status.
        if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

int TmuxSession::program_pid() {
    // /proc gives the resolved path of an executable, so symbolic links in the built program's
    // path are resolved before comparing.
    const std::filesystem::path program = std::filesystem::canonical(program_path());
    for (int tries = 0; tries < 500; ++tries) {
        const std::string shell = read_bytes(directory_ + "/.pid");
        // The program runs somewhere below the pane's shell: look for its executable.
        std::vector<std::string> pending;
        if (!shell.empty() && shell.back() == '\n')
            pending.push_back(std::to_string(std::atoi(shell.c_str())));
        while (!pending.empty()) {
            const std::string id = pending.back();
            pending.pop_back();
            std::error_code error;
            // A process that has ended in the meantime gives an empty path here and no children
            // below, and the search goes on with the rest.
            if (std::filesystem::read_symlink("/proc/" + id + "/exe", error) == program)
                return std::stoi(id);
            std::istringstream children(read_bytes("/proc/" + id + "/task/" + id + "/children"));
            for (std::string child; children >> child;)
                pending.push_back(child);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::vector<std::string> rows_below_farewell(const VtermScreen& s) {
    // The farewell's row: its text without the line end.
    const std::string farewell = kFarewell.substr(0, kFarewell.find('\n'));
    std::vector<std::string> rows;
    int row = 0;
    while (row < 25 && s.row_text(row) != farewell)
        ++row;
    // Where no row holds the farewell, row is 25 before this loop and the result is empty. With it
    // on row 0, a message on row 1 and "$" on row 2, two rows are returned.
    for (++row; row < 25 && !s.row_text(row).empty(); ++row)
        rows.push_back(s.row_text(row));
    return rows;
}
