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

using console::colour::kWhite;

// At a terminal alone: a script's blocks are what it sent.
void say_what_was_added(Run& run) {
    if (!run.console.input_is_terminal()) return;
    run.reports.show_on_menu(
        conference_added(run.conference_answers.conf, conferences_in(kConfigFileName)));
}

}  // namespace

int add(Run& run) {
    static constexpr Dialogue<ConferenceAnswers> dialogue{
        kConferenceDialogue, kConferenceUnfinished, kConferenceUnfinishedNoFile,
        kConferenceQuestions, OldValues::of_every_block};
    run.console.clrscr();
    if (skipped_after_a_failure(run, dialogue)) return 1;
    // A script's blocks after its first, while the run holds KOVA.CFG: nothing made or
    // committed for each.
    if (!run.console.input_is_terminal() && run.held_file.takes_next_block()) {
        run.console.textcolor(kWhite);
        add_held_block(run, dialogue);
        return 1;
    }
    ConfigFile file(ConfigFile::Mode::append, run.held_file);
    if (!begin_dialogue(run, dialogue, run.conference_answers, file)) return 1;
    run.console.textcolor(kWhite);
    file.write("\n");  // the empty line that opens the block
    Asked asked;
    ask<kConferenceQuestions, 0, kConferenceQuestions.size()>(run, run.conference_answers, file,
                                                              asked);
    if (finish_dialogue(run, dialogue, file, asked)) say_what_was_added(run);
    return 1;
}

}  // namespace zuzidez
