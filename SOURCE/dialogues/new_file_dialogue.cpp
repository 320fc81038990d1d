#include <array>

#include "SOURCE/checker/config_check.hpp"
#include "SOURCE/configuration/config_layout.hpp"
#include "SOURCE/messages/messages.hpp"
#include "SOURCE/writer/config_file.hpp"
#include "console/screen/colours.hpp"
#include "dialogues.hpp"
#include "question.hpp"

namespace zuzidez {

namespace {

using console::colour::kBlack;
using console::colour::kBlue;
using console::colour::kWhite;

void white_on_blue(console::Console& console) {
    console.textcolor(kWhite);
    console.textbackground(kBlue);
}

void change_to_tag_screen(console::Console& console) {
    console.textcolor(kWhite);
    console.textbackground(kBlack);
    console.clrscr();
    white_on_blue(console);
}

Asked ask_both_screens(Run& run, ConfigFile& file) {
    // At a terminal the header is in the new file before the operator types, so a full
    // disk shows before anything is typed.
    file.write(layout::kNewFileHeader);
    Asked asked;
    white_on_blue(run.console);
    ask<kNewFileQuestions, 0, kFirstScreenQuestions>(run, run.new_file_answers, file, asked);
    if (stop_asking(run, asked)) return asked;
    change_to_tag_screen(run.console);
    ask<kNewFileQuestions, kFirstScreenQuestions, kNewFileQuestions.size()>(
        run, run.new_file_answers, file, asked);
    return asked;
}

// At a terminal on the menu's message row; in a script only where conferences moved
// aside, which the operator must know of, on standard error: where KOVA.BAK cannot be
// read to count them, that they may have.
void say_what_was_written(Run& run, Replaced replaced) {
    if (replaced != Replaced::kept_as_backup) {
        if (run.console.input_is_terminal())
            run.reports.show_on_menu(new_file_written(replaced, 0));
        return;
    }
    const std::optional<std::uint64_t> conferences_kept = conferences_in(kBackupFileName);
    const std::string message = new_file_written(replaced, conferences_kept);
    if (run.console.input_is_terminal()) {
        run.reports.show_on_menu(message);
    } else if (conferences_kept.value_or(1) > 0) {
        run.reports.tell(message);
    }
}

}  // namespace

int create(Run& run) {
    static constexpr Dialogue<NewFileAnswers> dialogue{kNewFileDialogue, kNewFileUnfinished,
                                                       kNewFileUnfinishedNoFile, kNewFileQuestions,
                                                       OldValues::own_entry};
    if (skipped_after_a_failure(run, dialogue)) return 1;
    ConfigFile file(ConfigFile::Mode::replace, run.held_file);
    if (!begin_dialogue(run, dialogue, run.new_file_answers, file)) return 1;
    run.console.clrscr();
    const Asked asked = ask_both_screens(run, file);
    run.console.textbackground(kBlack);
    run.console.clrscr();
    if (finish_dialogue(run, dialogue, file, asked)) say_what_was_written(run, file.replaced());
    return 1;
}

}  // namespace zuzidez
