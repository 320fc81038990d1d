// The console operations the program's screens are built from, with the PC's names:
// a screen model painted on the controlling terminal, standard output and line input.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace console {

class Screen;
class TerminalPort;
struct TerminalProfile;

void clrscr();
void textcolor(int colour);
void textbackground(int colour);
void gotoxy(int column, int row);
// Console writing in the current attribute. Texts are written as they are: no format
// directives are read from them.
void cputs(std::string_view text);
void cprintf(std::string_view text);
// Standard output: on the screen without the current attribute, or to wherever it is
// redirected. puts adds the line end.
void puts(std::string_view text);
void printf(std::string_view text);
// One line of standard input, however long, without its line end; false at the end of
// input, with `line` left as it was.
bool gets(std::string& line);

// Paints the screen now, for a wait that is not a wait for input.
void show();
// Paints now what the next gets would paint before it waits, so slower work can follow
// while the operator reads; nothing when keys typed ahead will be taken without a wait,
// so a paste of many answers still ends in one screen.
void show_before_waiting();

// Drops what is left of a paste in progress at the terminal, up to its end mark, with a
// bell if that was text: once a dialogue has ended, so a paste answers the questions of
// the dialogue it began in and chooses nothing from the menu. Nothing without a terminal.
void drop_rest_of_paste();

// Whether the screen is painted on a terminal (else the model runs unseen).
bool painting();
// Whether the lines come from the operator at the terminal (else from a file or pipe).
bool input_is_terminal();
// Whether the next gets returns at once, its line already read: if not, it may wait.
bool line_ready();

// The screen model as the console operations have left it, where something can see it:
// at a terminal, or in a session started unseen. Without a terminal, or started
// unattended, nothing is drawn, and the model stays blank.
const Screen& screen();

// Paints what is left to paint and leaves the terminal usable: default colours, the
// cursor below the last text. Runs at exit too; once is enough.
void finish();

// Starts the console afresh without a terminal, its input read through `input` (bytes
// into the buffer; 0 at the end), and nothing drawn: to run the program inside another,
// as its fuzz test does.
void start_unattended(std::function<std::ptrdiff_t(char*, std::size_t)> input);

// Starts the console afresh with no terminal and no input, standard output on the
// screen model: to draw a screen into the model alone, as painter tests do.
void start_unseen();

// Starts the console afresh on `port` as on a terminal the keys are typed at: to run the
// program on an emulated terminal. The terminal going away ends the input there, not
// the process.
void start_on_terminal(TerminalPort& port, TerminalProfile profile);

// Why the input ended: 0 when it simply ended, else the errno of the read that failed.
int input_error();

// Why standard output failed, ending the input there (so the run ends as at the end of
// its input, a dialogue in progress unfinished): 0 while it takes what is written. A
// reader gone away (EPIPE) or a descriptor that cannot be written (EBADF) is no failure:
// no one is there to read, so what was for them is dropped and the answers still count.
int output_error();

}  // namespace console
