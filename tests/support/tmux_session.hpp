// The program in a real terminal: a detached tmux server of the test's own, with a
// pane of a fixed size, keys sent to it and its screen read back through libvterm.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/screen/colours.hpp"
#include "test_support.hpp"
#include "vterm_screen.hpp"

class TmuxSession {
  public:
    // Runs `shell_command` in a fresh directory (directory()) with only `environment`
    // set (PATH and HOME come along), in a pane of `columns` by `rows`.
    TmuxSession(const std::string& shell_command, std::map<std::string, std::string> environment,
                int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    const std::string& directory() const { return directory_; }
    void type(const std::string& text);  // literally
    void key(const std::string& name);   // Enter, C-c, ...
    // Pasted as a terminal pastes: bracketed where the program asked for it, LF kept.
    void paste(const std::string& text);
    // The terminal goes away, as a closed window: the tmux server ends.
    void hang_up();
    void resize(int columns, int rows);
    // From now on every byte the pane's program writes is appended to `path` as well.
    void record_output(const std::string& path);
    // What the pane shows now.
    std::unique_ptr<VtermScreen> snapshot();
    // Its rows as text, for a failure's message.
    std::string screen_text();
    int cursor_column();
    int cursor_row();
    // Polls the pane until `ready` holds, or gives up after `timeout`.
    bool wait_for(const std::function<bool(const VtermScreen&)>& ready,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool wait_for_row(int row, const std::string& text);
    // Waits until some row holds `text`.
    bool wait_for_text(const std::string& text);
    // The program's exit status as the pane's shell saw it (128 + n for signal n).
    std::optional<int> exit_status(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The program's process id, found below the pane's shell.
    int program_pid();

  private:
    std::string tmux(const std::string& arguments);

    std::string directory_;
    std::string socket_;
    int columns_;
    int rows_;
};

// A pane that runs an interactive bash with job control, once its prompt "$ " shows.
std::unique_ptr<TmuxSession> interactive_shell();
// After choice 3 at such a shell: the farewell line on row 1 and the shell's prompt
// below it. Typed sooner, a line for the shell would be echoed twice and land lower.
bool back_at_the_shell(TmuxSession& shell);

// The path of the built program.
std::string program_path();
// The program as a shell command.
std::string program();
// A UTF-8 terminal with 16 colours.
std::map<std::string, std::string> terminal_environment();

using namespace console::colour;

inline const std::string kPrompt = "ENTER A NUMBER ->";

// The PC colours at a place counted from 1, as the screen's texts count, read from the
// 16 colours the terminal shows.
int foreground(const VtermScreen& s, int column, int row);
int background(const VtermScreen& s, int column, int row);
bool menu_shown(const VtermScreen& s);
// What the terminal shows below the program's farewell, up to the first empty row: the
// messages it left there, and the shell's next line.
std::vector<std::string> rows_below_farewell(const VtermScreen& s);
