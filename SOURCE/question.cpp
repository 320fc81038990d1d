#include "question.hpp"

#include <unistd.h>

#include "console/console.hpp"
#include "report.hpp"

namespace zuzidez {
namespace {

bool g_sync_deferred = false;

}  // namespace

Asked ask(std::span<const Question> questions, ConfigFile& file) {
    Asked asked;
    for (const Question& q : questions) {
        file.write(q.key);
        console::cprintf(q.prompt);
        console::cprintf(q.prompt_continued);
        std::string line;
        if (!console::gets(line)) ++asked.missing;
        *q.answer = std::move(line);
        *q.answer += '\n';
        file.write(*q.answer);
        if (!file.flush()) {
            asked.written = false;
            return asked;
        }
    }
    return asked;
}

void finish_dialogue(ConfigFile& file, const Asked& asked) {
    // An operator at a terminal is about to be asked again: what the dialogue wrote goes
    // to disk first. A script's run syncs once, at its end.
    const bool interactive = isatty(STDIN_FILENO) == 1;
    bool written = asked.written && (interactive ? file.sync() : file.flush());
    written = file.close() && written;
    if (!interactive && written) g_sync_deferred = true;
    if (!written) {
        report("Writing " + std::string(kConfigFileName) +
               " failed: " + system_reason(file.error()));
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
    report("Writing " + std::string(kConfigFileName) + " failed: " + system_reason(error));
    return false;
}

}  // namespace zuzidez
