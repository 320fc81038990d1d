#include "question.hpp"

#include <poll.h>
#include <unistd.h>

#include "console/console.hpp"
#include "report.hpp"
#include "undo_at_ending.hpp"

namespace zuzidez {
namespace {

constexpr int kMessageRow = 22;
constexpr const char* kWaitingNotice =
    "Waiting for KOVA.CFG: another program is writing it (Ctrl-C stops the wait)";
constexpr std::string_view kAsItWas = "KOVA.CFG is as it was";

std::string write_failure(const ConfigFile& file) {
    std::string message =
        "Writing " + std::string(kConfigFileName) + " failed: " + system_reason(file.error());
    if (file.written()) return message;
    if (file.undo_error() == 0) return message + "; " + std::string(kAsItWas);
    return message + "; KOVA.CFG is not as it was, taking the write back failed: " +
           system_reason(file.undo_error());
}

std::string refusal_message(const ConfigFile& file) {
    const std::string keep =
        "Cannot keep the old " + std::string(kConfigFileName) + " as " + kBackupFileName + ": ";
    const std::string write = "Cannot write " + std::string(kConfigFileName) + ": ";
    const std::string shared = "it belongs to another user in a shared directory";
    switch (file.refusal()) {
        case ConfigFile::Refusal::shared_file:
            return write + shared;
        case ConfigFile::Refusal::shared_backup:
            return keep + shared;
        case ConfigFile::Refusal::backup:
            return keep + system_reason(file.error());
        default:
            return write + system_reason(file.error());
    }
}

// A script's answers for a dialogue that is not asked are read all the same, so none is
// taken for a menu choice.
void drop_answers(std::size_t answers) {
    if (console::input_is_terminal()) return;
    std::string dropped;
    for (std::size_t k = 0; k < answers; ++k) {
        if (!read_line(dropped)) return;
    }
}

bool more_input_at_hand() {
    if (console::line_ready()) return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) == 1;
}

// Set when a script's dialogue failed: its later dialogues were written for the file
// this one was to leave, so those it has sent already are not run, and no conference
// lands in the old configuration. Input that comes after a wait is a new request.
bool g_skipping_sent_dialogues = false;
bool g_skip_reported = false;  // once: a batch may have sent thousands

void skip_sent_dialogues() {
    g_skipping_sent_dialogues = !console::input_is_terminal();
    g_skip_reported = false;
}

void end_dialogue() {
    undo::say_nothing_at_ending();
}

}  // namespace

bool read_line(std::string& line) {
    if (console::gets(line)) return true;
    if (console::input_error() != 0) report_input_failure(console::input_error());
    return false;
}

void show_waiting_notice() {
    if (!console::painting()) return;
    console::gotoxy(1, kMessageRow);
    console::cputs(kWaitingNotice);
    console::show();
}

bool written_before_waiting(ConfigFile& file) {
    return console::line_ready() || file.flush();
}

void begin_dialogue(const Dialogue& dialogue) {
    undo::say_at_ending(dialogue.unfinished);
}

bool stop_asking(const Asked& asked) {
    return asked.input_failed || asked.input_ended ||
           (!asked.written && console::input_is_terminal());
}

void ask(std::span<const Question> questions, ConfigFile& file, Asked& asked) {
    for (const Question& q : questions) {
        if (stop_asking(asked)) return;
        if (!asked.written) {
            std::string skipped;
            if (!read_line(skipped)) return;
            continue;
        }
        console::cprintf(q.prompt);
        console::cprintf(q.prompt_continued);
        if (asked.answer_held) {
            // The question is shown before the answer before it goes to the file: the
            // operator reads it meanwhile, and nothing more is read until the file took
            // the answer.
            console::show_before_waiting();
            asked.answer_held = false;
            asked.written = written_before_waiting(file);
            if (stop_asking(asked)) return;
        }
        std::string line;
        if (!read_line(line)) {
            asked.input_failed = console::input_error() != 0;
            asked.input_ended = !asked.input_failed;
            return;
        }
        file.write(q.key);
        *q.answer = std::move(line);
        *q.answer += '\n';
        file.write(*q.answer);
        asked.answer_held = true;
    }
}

void finish_dialogue(const Dialogue& dialogue, ConfigFile& file, const Asked& asked) {
    // An operator at a terminal is about to be asked again: what the dialogue wrote goes
    // to disk first. A script's blocks are synced once, at its end.
    if (asked.finished() && file.commit(console::input_is_terminal())) {
        end_dialogue();
        return;
    }
    file.abandon();
    end_dialogue();
    if (!asked.written || file.error() != 0) {
        report(file.written() ? std::string(kConfigFileName) +
                                    " is written, but bringing it to disk failed: " +
                                    system_reason(file.error())
                              : write_failure(file));
    } else {
        report(std::string(dialogue.unfinished));
    }
    skip_sent_dialogues();
}

void refuse_dialogue(const Dialogue& dialogue, const ConfigFile& file) {
    end_dialogue();
    report(refusal_message(file));
    drop_answers(dialogue.answers);
    skip_sent_dialogues();
}

void begin_run() {
    g_skipping_sent_dialogues = false;
}

void await_choice() {
    if (g_skipping_sent_dialogues && !more_input_at_hand()) g_skipping_sent_dialogues = false;
}

bool skipped_after_a_failure(const Dialogue& dialogue) {
    if (!g_skipping_sent_dialogues) return false;
    if (!g_skip_reported) report("the dialogues sent after it were not run");
    g_skip_reported = true;
    drop_answers(dialogue.answers);
    return true;
}

bool sync_deferred_writes() {
    int error = 0;
    if (sync_at_exit(error)) return true;
    report("Writing " + std::string(kConfigFileName) + " failed: " + system_reason(error));
    return false;
}

}  // namespace zuzidez
