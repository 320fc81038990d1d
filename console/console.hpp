// The console operations the program's screens are built from, with the PC's names:
// a screen model painted on the controlling terminal, standard output and line input.
// A Console is one session of them; whoever runs the program owns it.
//
// Two parts, for two reasons. A Console is a handle, made where the program starts and
// moved into the run; the session it holds (console.cpp) stays where it was made,
// because its line reader calls back into it for every block of input and the terminal
// it paints on keeps pointers to its screen. And the handle is all the program sees: the
// terminal, its modes and the painter stay behind it, out of every header the program
// includes. Its calls are the PC's names over the session's, nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/input/line_reader.hpp"
#include "console/screen/screen.hpp"
#include "output_block.hpp"

namespace console {

class Session;
class TerminalPort;
struct TerminalProfile;

class Console {
  public:
    // The process's own: the standard streams and the controlling terminal, if any.
    Console();
    // Without a terminal, its input read through `input` (bytes into the buffer; 0 at
    // the end), and nothing drawn: to run the program inside another, as its fuzz test
    // does.
    static Console unattended(std::function<std::ptrdiff_t(char*, std::size_t)> input);
    // No terminal and no input, standard output on the screen model: to draw a screen
    // into the model alone, as painter tests do.
    static Console unseen();
    // On `port` as on a terminal the keys are typed at: to run the program on an
    // emulated terminal. The terminal going away ends the input there, not the process.
    static Console on_terminal(TerminalPort& port, TerminalProfile profile);
    // Leaves the terminal usable, as finish() does.
    ~Console();
    Console(Console&&) noexcept;
    Console& operator=(Console&&) noexcept;

    // Inline, for a script's run draws nothing and makes dozens of these a dialogue.
    void clrscr() {
        if (drawn_) drawn_->clear();
    }
    void textcolor(int colour) {
        if (drawn_) drawn_->set_foreground(colour);
    }
    void textbackground(int colour) {
        if (drawn_) drawn_->set_background(colour);
    }
    void gotoxy(int column, int row) {
        if (drawn_) drawn_->move_cursor(column, row);
    }
    // Console writing in the current attribute. Texts are written as they are: no format
    // directives are read from them.
    void cputs(std::string_view text) {
        if (drawn_) drawn_->write(text);
    }
    void cprintf(std::string_view text) {
        if (drawn_) drawn_->write(text);
    }
    // Standard output: on the screen without the current attribute, or to wherever it
    // is redirected. puts adds the line end. Inline where it is never the screen: a
    // batch writes the menu's prompt for every dialogue.
    void puts(std::string_view text) {
        printf(text);
        printf("\n");
    }
    void printf(std::string_view text) {
        if (plain_output_ && plain_output_->takes(text)) {
            plain_output_->append(text);
        } else {
            write_standard_output(text);
        }
    }
    // One line of standard input, however long, without its line end; false at the end
    // of input, with `line` left as it was. At a terminal Up and Down call back the
    // answers of `recall`, newest first, to be edited as typed ones are.
    bool gets(std::string& line);
    bool gets(std::string& line, std::span<const std::string> recall);
    // Where the input is not the terminal, a script's next line as a view, good until the
    // next line is read; nothing at the end of input. A batch reads six a dialogue, none
    // of them copied.
    [[gnu::always_inline]] std::optional<std::string_view> next_script_line() {
        return script_lines_->next_view();
    }

    // Called each time the console is about to wait for input: what must not wait with
    // it (an answer for the file, a lock others wait for) is dealt with there. At a
    // terminal, false takes the wait back: gets returns false, the operator not asked.
    void set_before_waiting(std::function<bool()> before_waiting);

    // Paints the screen now, for a wait that is not a wait for input.
    void show();
    // Paints now what the next gets would paint before it waits, so slower work can
    // follow while the operator reads; nothing when keys typed ahead will be taken
    // without a wait, so a paste of many answers still ends in one screen.
    void show_before_waiting();

    // Drops what is left of a paste in progress at the terminal, up to its end mark,
    // with a bell if that was text: once a dialogue has ended, so a paste answers the
    // questions of the dialogue it began in and chooses nothing from the menu. Nothing
    // without a terminal.
    void drop_rest_of_paste() {
        if (input_is_terminal()) drop_rest_of_paste_typed();
    }

    // Whether the console operations draw into a model something can see: where not,
    // they do nothing.
    bool draws() const { return drawn_ != nullptr; }
    // Whether the screen is painted on a terminal (else the model runs unseen).
    bool painting() const;
    // Whether the lines come from the operator at the terminal (else from a file or pipe).
    bool input_is_terminal() const { return script_lines_ == nullptr; }
    // Whether the next gets returns at once, its line already read: if not, it may wait.
    bool line_ready() const;

    // The screen model as the console operations have left it, where something can see
    // it: at a terminal, or in a session started unseen. Without a terminal, or started
    // unattended, nothing is drawn, and the model stays blank.
    const Screen& screen() const;

    // Paints what is left to paint and leaves the terminal usable: default colours, the
    // cursor below the last text. Once is enough.
    void finish();

    // Why the input ended: 0 when it simply ended, else the errno of the read that failed.
    int input_error() const;

    // Why standard output failed: 0 while it takes what is written. Where the operator
    // types at the terminal, the input ends there (the run ends as at the end of its
    // input, a dialogue in progress unfinished); a script's lines are read on, what is
    // written for it dropped. A reader gone away (EPIPE) or a descriptor that cannot be
    // written (EBADF) is no failure: no one is there to read, so what was for them is
    // dropped and the answers still count.
    int output_error() const;

    // How many lines gets has returned: the number of the last one read.
    std::uint64_t lines_read() const;
    // The length of the text of `line`, the last one gets returned, as it came: a line
    // longer than the bound is cut, its bytes past it counted here.
    std::uint64_t last_line_length(std::string_view line) const;

  private:
    explicit Console(std::unique_ptr<Session> session);
    void write_standard_output(std::string_view text);
    void drop_rest_of_paste_typed();
    std::unique_ptr<Session> session_;
    // The session's model where something can see it (a terminal, or whoever started the
    // session unseen to look at it); nullptr where nothing can: an unattended batch would
    // fill three screens of cells a dialogue for no one.
    Screen* drawn_ = nullptr;
    OutputBlock* plain_output_ = nullptr;  // standard output, where it is never the screen
    LineReader* script_lines_ = nullptr;   // the input, where it is not the terminal
};

}  // namespace console
