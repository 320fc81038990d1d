#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "SOURCE/changes/change_file.hpp"
#include "SOURCE/dialogues/menu.hpp"
#include "SOURCE/run/run.hpp"
#include "SOURCE/writer/undo_at_ending.hpp"
#include "command_line.hpp"
#include "console/process/process_signals.hpp"

namespace {

// A standard descriptor left closed by whoever started the program would be taken by
// the next file opened, KOVA.CFG among them, and the menu or a message written to it.
// Standard output is opened for reading alone, so that it fails as the closed one
// would: --help, --version and --check, whose answer is what they write, say so; the
// menu's screen is lost as to a reader gone away, and no answer with it.
void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: `fd` itself, the ones below it being open by now.
        open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    }
}

}  // namespace

// The command line is settled before the console is first touched, so a refused one
// draws nothing and opens no file.
int main(int argc, char** argv) {
    open_closed_standard_descriptors();
    console::signals::settle_process();
    zuzidez::ScriptAnswers script_answers = zuzidez::ScriptAnswers::checked;
    zuzidez::ChangeList changes;
    if (const auto status = zuzidez::answer_command_line(argc, argv, script_answers, changes))
        return *status;
    // Before any dialogue or change, with or without a terminal: a signal that ends one
    // must find what it has to undo.
    zuzidez::undo::install();
    if (!changes.empty()) return zuzidez::change_configuration(changes, stderr);
    zuzidez::Run run{console::Console(), stderr, script_answers};
    return zuzidez::menu_loop(run);
}
