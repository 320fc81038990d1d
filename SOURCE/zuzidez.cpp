#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "command_line.hpp"
#include "menu.hpp"
#include "run.hpp"
#include "undo_at_ending.hpp"

namespace {

bool is_closed(int fd) {
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

// A standard descriptor left closed by whoever started the program would be taken by
// the next file opened, KOVA.CFG among them, and the menu or a message written to it.
// Standard output is opened for reading alone: --help, --version and --check, whose
// answer is what they write, fail on it as on the closed descriptor. Returns whether
// standard output was closed.
bool open_closed_standard_descriptors() {
    const bool output_closed = is_closed(STDOUT_FILENO);
    for (int fd = 0; fd <= 2; ++fd) {
        if (!is_closed(fd)) continue;
        // The lowest free descriptor: `fd` itself, the ones below it being open by now.
        open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    }
    return output_closed;
}

// The menu's screen to a closed standard output is lost as to /dev/null, and loses no
// answer.
void let_the_menu_write_to_nothing() {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) return;
    dup2(null, STDOUT_FILENO);
    close(null);
}

}  // namespace

// The command line is settled before the console is first touched, so a refused one
// draws nothing and opens no file.
int main(int argc, char** argv) {
    const bool output_closed = open_closed_standard_descriptors();
    if (const auto status = zuzidez::answer_command_line(argc, argv)) return *status;
    if (output_closed) let_the_menu_write_to_nothing();
    // Before any dialogue, with or without a terminal: a signal that ends one must find
    // what it has to undo.
    zuzidez::undo::install();
    zuzidez::Run run{console::Console()};
    return zuzidez::menu_loop(run);
}
