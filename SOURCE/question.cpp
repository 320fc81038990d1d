#include "question.hpp"

#include "console/console.hpp"
#include "report.hpp"

namespace zuzidez {
namespace {

constexpr int kMessageRow = 22;
constexpr const char* kWaitingNotice = "Waiting for KOVA.CFG: another program is writing it";

void report_write_failure(int error, int cut_back_error = 0) {
    std::string message =
        "Writing " + std::string(kConfigFileName) + " failed: " + system_reason(error);
    if (cut_back_error != 0) {
        message += "; its last entry is incomplete, cutting it off failed: " +
                   system_reason(cut_back_error);
    }
    report(message);
}

void drop_answers(std::size_t answers) {
    if (console::input_is_terminal()) return;
    std::string dropped;
    for (std::size_t k = 0; k < answers; ++k) {
        if (!read_line(dropped)) return;
    }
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

bool stop_asking(const Asked& asked) {
    return asked.input_failed || (!asked.written && console::input_is_terminal());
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
            if (asked.input_failed) return;
            ++asked.missing;
        }
        // The key text goes to the file with its answer: nothing reaches the disk between
        // them, and an input that fails leaves no key text without its entry.
        file.write(q.key);
        *q.answer = std::move(line);
        *q.answer += '\n';
        file.write(*q.answer);
        asked.answer_held = true;
    }
}

void finish_dialogue(ConfigFile& file, const Asked& asked) {
    // An operator at a terminal is about to be asked again: what the dialogue wrote goes
    // to disk first. A script's run syncs once, at its end.
    bool written = asked.written;
    if (!written) {
        file.close();
    } else if (console::input_is_terminal()) {
        written = file.sync();
        written = file.close() && written;
    } else {
        written = file.close_syncing_at_exit();
    }
    if (!written) {
        report_write_failure(file.error(), file.cut_back_error());
        return;
    }
    if (asked.missing > 0) {
        report("Input ended: " + std::to_string(asked.missing) +
               (asked.missing == 1 ? " answer" : " answers") + " missing, written empty in " +
               kConfigFileName);
    }
}

void refuse_dialogue(const ConfigFile& file, std::size_t answers) {
    if (file.refusal() == ConfigFile::Refusal::backup) {
        report("Cannot keep the old " + std::string(kConfigFileName) + " as " + kBackupFileName +
               ": " + system_reason(file.error()));
    } else {
        report("Cannot write " + std::string(kConfigFileName) + ": " + system_reason(file.error()));
    }
    drop_answers(answers);
}

bool sync_deferred_writes() {
    int error = 0;
    if (sync_at_exit(error)) return true;
    report_write_failure(error);
    return false;
}

}  // namespace zuzidez
