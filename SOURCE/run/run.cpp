#include "run.hpp"

#include <poll.h>
#include <unistd.h>

#include "SOURCE/messages/messages.hpp"

namespace zuzidez {
namespace {

constexpr int kMessageRow = 22;

}  // namespace

Run::Run(console::Console console_of_run, std::FILE* errors, ScriptAnswers script_answers)
    : console(std::move(console_of_run)),
      reports(console, errors),
      recall(console.input_is_terminal()),
      after_failure(!console.input_is_terminal()),
      checks_lines(!console.input_is_terminal() && script_answers == ScriptAnswers::checked) {
    console.set_before_waiting([this] { return before_waiting(); });
    held_file.when_waiting([this] { show_waiting_notice(); });
}

bool Run::input_at_hand() const {
    if (console.line_ready()) return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) == 1;
}

bool Run::before_waiting() {
    // Asked only with a block unsynced: a batch fed at once never pauses, and pays for
    // no sync until its end.
    if (held_file.unsynced() && !input_at_hand()) held_file.sync_what_is_kept();
    if (!dialogue_file_) {
        held_file.let_others_write();
        return true;
    }
    // The question is shown before the answer before it goes to the file: the operator
    // reads it meanwhile. A refusal takes the wait back; the dialogue hears of it here.
    console.show_before_waiting();
    if (!refused_) refused_ = dialogue_file_->flush();
    return !refused_;
}

void Run::show_waiting_notice() {
    if (!console.painting()) return;
    console.gotoxy(1, kMessageRow);
    console.cputs(kWaitingNotice);
    console.show();
}

}  // namespace zuzidez
