#include "question.hpp"

#include "console/console.hpp"
#include "report.hpp"

namespace zuzidez {
namespace {

bool g_sync_deferred = false;

void report_write_failure(int error) {
    report("Writing " + std::string(kConfigFileName) + " failed: " + system_reason(error));
}

}  // namespace

bool written_before_waiting(ConfigFile& file) {
    return console::line_ready() || file.flush();
}

bool stop_asking(const Asked& asked) {
    return !asked.written && console::input_is_terminal();
}

void ask(std::span<const Question> questions, ConfigFile& file, Asked& asked) {
    for (const Question& q : questions) {
        if (stop_asking(asked)) return;
        if (!asked.written) {
            std::string skipped;
            console::gets(skipped);
            continue;
        }
        file.write(q.key);
        console::cprintf(q.prompt);
        console::cprintf(q.prompt_continued);
        std::string line;
        if (!console::gets(line)) ++asked.missing;
        *q.answer = std::move(line);
        *q.answer += '\n';
        file.write(*q.answer);
        asked.written = written_before_waiting(file);
    }
}

void finish_dialogue(ConfigFile& file, const Asked& asked) {
    // An operator at a terminal is about to be asked again: what the dialogue wrote goes
    // to disk first. A script's run syncs once, at its end.
    const bool interactive = console::input_is_terminal();
    bool written = asked.written && (!interactive || file.sync());
    written = file.close() && written;  // what is still held goes out with the close
    if (!interactive && written) g_sync_deferred = true;
    if (!written) {
        report_write_failure(file.error());
        return;
    }
    if (asked.missing > 0) {
        report("Input ended: " + std::to_string(asked.missing) +
               (asked.missing == 1 ? " answer" : " answers") + " missing, written empty in " +
               kConfigFileName);
    }
}

void report_cannot_open(const ConfigFile& file) {
    report("Cannot write " + std::string(kConfigFileName) + ": " + system_reason(file.error()));
}

bool sync_deferred_writes() {
    if (!g_sync_deferred) return true;
    g_sync_deferred = false;
    int error = 0;
    if (sync_config_file(error)) return true;
    report_write_failure(error);
    return false;
}

}  // namespace zuzidez
