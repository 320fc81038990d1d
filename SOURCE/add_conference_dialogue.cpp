/*
 * Asks five questions at the console and appends the answers to the configuration file as one
 * conference block. The questions and the layout's entries go to ask as two tables of equal
 * length, and each question points at the global string for its answer. Control runs from
 * begin_dialogue through ask to finish_dialogue, and only a finished dialogue at a terminal ends
 * with a notice of what was added.
 */
#include <array>

#include "config_check.hpp"
#include "config_file.hpp"
#include "config_layout.hpp"
#include "console/colours.hpp"
#include "dialogues.hpp"
#include "messages.hpp"
#include "question.hpp"

namespace zuzidez {

std::string conf, hubnum, pvt, tag, nextmsg;

namespace {

using console::colour::kWhite;

constexpr std::array<Question, 5> kConferenceQuestions = {{
    {"Enter your conference number      ? ", "", &conf},
    {"Enter your hub's conference number? ", "", &hubnum},
    {"Allow pvt. messages  Y/N          ? ", "", &pvt},
    {"Tag letter                        ? ", "", &tag},
    {"Next message number               ? ", "", &nextmsg},
}};

// A question added without its layout entry, or the reverse, stops the build here; the order of
// the two tables is not checked.
static_assert(kConferenceQuestions.size() == layout::kConferenceEntries.size());

// At a terminal alone: a script's blocks are what it sent.
void say_what_was_added(Run& run) {
    if (!run.console.input_is_terminal()) return;
    // The last character of conf is left out of the notice. For an empty conf the size wraps to
    // npos, and substr still gives an empty text.
    const std::string_view number = std::string_view(conf).substr(0, conf.size() - 1);
    run.reports.show_on_menu(conference_added(number, conferences_in(kConfigFileName)));
}

}  // namespace

int add(Run& run) {
    static constexpr Dialogue dialogue{kConferenceQuestions.size(), kConferenceDialogue,
                                       kConferenceUnfinished,       kConferenceUnfinishedNoFile,
                                       kConferenceQuestions,        layout::kConferenceEntries,
                                       OldValues::of_every_block};
    run.console.clrscr();
    if (skipped_after_a_failure(run, dialogue)) return 1;
    ConfigFile file(ConfigFile::Mode::append, run.held_file);
    if (!begin_dialogue(run, dialogue, file)) return 1;
    run.console.textcolor(kWhite);
    file.write("\n");  // the empty line that opens the block
    Asked asked;
    ask(run, kConferenceQuestions, layout::kConferenceEntries, file, asked);
    if (finish_dialogue(run, dialogue, file, asked)) say_what_was_added(run);
    return 1;
}

}  // namespace zuzidez
