#include "question.hpp"

#include <algorithm>

#include "SOURCE/configuration/answer_rules.hpp"
#include "SOURCE/messages/messages.hpp"
#include "SOURCE/writer/undo_at_ending.hpp"

namespace zuzidez {
namespace {

// A script's answers for a dialogue that is not asked are read all the same, so none is
// taken for a menu choice.
void drop_answers(Run& run, std::size_t answers) {
    if (!run.after_failure.drops_answers()) return;
    std::string dropped;
    for (std::size_t k = 0; k < answers; ++k) {
        if (!read_line(run, dropped)) return;
    }
}

void end_dialogue(Run& run) {
    run.writing(nullptr);
    run.recall.forget_old_values();
    undo::say_nothing_at_ending();
}

// Only where an operator can call them back: a script's run reads nothing for them.
// Kept out of line: inside begin_dialogue it would cost each dialogue of a batch.
template <typename Answers>
[[gnu::noinline]] void recall_old_values(Run& run, const Dialogue<Answers>& dialogue,
                                         Answers& answers) {
    std::vector<layout::Entry> entries;
    for (const Question<Answers>& q : dialogue.questions)
        entries.push_back(q.entry);
    std::vector<std::vector<std::string>> values =
        old_values_in_config_file(entries, dialogue.old_values);
    for (std::size_t k = 0; k < dialogue.questions.size(); ++k)
        run.recall.set_old_values(&(answers.*dialogue.questions[k].answer), std::move(values[k]));
}

}  // namespace

bool input_failed(Run& run) {
    if (run.console.input_error() != 0) run.reports.report_input_failure(run.console.input_error());
    return false;
}

bool read_answer_recalling(Run& run, std::string& field) {
    if (!run.console.gets(field, run.recall.offered(&field))) return input_failed(run);
    run.recall.keep(&field, field);
    return true;
}

bool read_line(Run& run, std::string& line) {
    return run.console.gets(line) || input_failed(run);
}

template <typename Answers>
bool begin_dialogue(Run& run, const Dialogue<Answers>& dialogue, Answers& answers,
                    ConfigFile& file) {
    undo::say_at_ending(dialogue.unfinished);
    if (run.recall.in_use()) recall_old_values(run, dialogue, answers);
    if (const std::optional<Failure> refused = file.open()) {
        end_dialogue(run);
        run.reports.report(message_of(*refused));
        drop_answers(run, dialogue.answers());
        run.after_failure.dialogue_failed();
        return false;
    }
    if (file.found_no_file()) undo::say_at_ending(dialogue.unfinished_no_file);
    run.writing(&file);
    return true;
}

namespace {

// As it was read, before anything is made of it.
[[gnu::cold, gnu::noinline]] void note_out_of_step(const Run& run, const layout::Entry& entry,
                                                   std::string_view answer,
                                                   std::string_view expected, Asked& asked) {
    asked.out_of_step = std::make_unique<OutOfStep>(
        OutOfStep{run.console.lines_read(), layout::key_name(entry.key), std::string(answer),
                  run.console.last_line_length(answer), expected});
}

// Where a script's answer is of a kind its entry does not take, what it should have
// been. Enter alone gives an empty answer, so one is always taken; a text is taken as it
// comes. Inline, with what it notes out of line: a batch asks it of most answers.
[[gnu::always_inline]] inline bool out_of_step(const Run& run, const layout::Entry& entry,
                                               std::string_view answer, Asked& asked) {
    if (!run.checks_lines || entry.answer == layout::Answer::text || answer.empty()) return false;
    const std::optional<std::string_view> expected =
        answer_problem(entry.answer, AnswerText::whole(answer));
    if (!expected) [[likely]]
        return false;
    note_out_of_step(run, entry, answer, *expected, asked);
    return true;
}

// The wait for a line sent the file what came before it, or tried to.
void note_refusal(const Run& run, Asked& asked) {
    if (!asked.refused && run.refused()) asked.refused = run.refused();
}

void note_end_of_input(const Run& run, Asked& asked) {
    asked.input_failed = run.console.input_error() != 0;
    asked.input_ended = !asked.input_failed && !asked.refused;
}

// At the terminal: each answer typed into its field, where Up finds it again.
template <typename Answers>
void ask_at_terminal(Run& run, std::span<const Question<Answers>> questions, Answers& answers,
                     ConfigFile& file, Asked& asked) {
    for (const Question<Answers>& q : questions) {
        if (stop_asking(run, asked)) return;
        if (!asked.refused) {
            run.console.cprintf(q.prompt);
            run.console.cprintf(q.prompt_continued);
        }
        // Into the field itself, whose room the last run of this dialogue left.
        std::string& answer = answers.*q.answer;
        const bool read = read_answer_recalling(run, answer);
        note_refusal(run, asked);
        if (!read) return note_end_of_input(run, asked);
        if (asked.refused) continue;
        file.write_entry(q.entry.key, answer);
    }
}

// One question of a script's: its line, a view of what the console read, checked and
// written with its key as it stands (no one calls a script's answers back, and a batch
// copies none). Each question's key and kind are constants, the table walked at compile
// time: a batch asks five a dialogue. False where the asking stops.
template <const auto& kTable, std::size_t k, typename Entries>
bool ask_script_question(Run& run, bool draws, Entries& file, Asked& asked) {
    constexpr const auto& q = kTable[k];
    // The question before ended the asking where the input did or a line was out of
    // step; a refused write ends it only where nothing more is read after it.
    if (asked.refused && !run.after_failure.reads_on_after_refusal()) return false;
    if (draws && !asked.refused) {
        run.console.cprintf(q.prompt);
        run.console.cprintf(q.prompt_continued);
    }
    const std::optional<std::string_view> answer = read_script_line(run);
    note_refusal(run, asked);
    if (!answer) {
        note_end_of_input(run, asked);
        return false;
    }
    if (out_of_step(run, q.entry, *answer, asked)) return false;
    if (!asked.refused) file.write_entry(q.entry.key, *answer);
    return true;
}

template <const auto& kTable, std::size_t kBegin, typename Entries, std::size_t... k>
void ask_script(Run& run, Entries& file, Asked& asked, std::index_sequence<k...>) {
    if (stop_asking(run, asked)) return;
    // Asked once: a script's batch draws nothing, and its five questions need not ask.
    const bool draws = run.console.draws();
    (ask_script_question<kTable, kBegin + k>(run, draws, file, asked) && ...);
}

}  // namespace

template <const auto& kTable, std::size_t kBegin, std::size_t kEnd, typename Answers>
void ask(Run& run, Answers& answers, ConfigFile& file, Asked& asked) {
    if (!run.console.input_is_terminal()) {
        ask_script<kTable, kBegin>(run, file, asked, std::make_index_sequence<kEnd - kBegin>());
    } else {
        const std::span<const Question<Answers>> questions = kTable;
        ask_at_terminal(run, questions.subspan(kBegin, kEnd - kBegin), answers, file, asked);
    }
}

namespace {

void stop_out_of_step(Run& run, std::string_view dialogue, const OutOfStep& out_of_step) {
    end_dialogue(run);
    run.reports.report(answer_of_wrong_kind(out_of_step.line, out_of_step.entry,
                                            {out_of_step.answer, out_of_step.length},
                                            out_of_step.expected, dialogue));
    run.out_of_step = true;
}

// Told once, wherever the dialogue ended: what went wrong, and that what the script sent
// with it is not run.
void report_unfinished(Run& run, const std::optional<Failure>& failure,
                       std::string_view unfinished) {
    end_dialogue(run);
    run.reports.report(failure ? message_of(*failure) : std::string(unfinished));
    run.after_failure.dialogue_failed();
}

}  // namespace

template <typename Answers>
bool finish_dialogue(Run& run, const Dialogue<Answers>& dialogue, ConfigFile& file,
                     const Asked& asked) {
    if (asked.out_of_step) {
        file.abandon();
        stop_out_of_step(run, dialogue.name, *asked.out_of_step);
        return false;
    }
    // An operator at a terminal is about to be asked again: what the dialogue wrote goes
    // to disk first. A script's blocks go there where its input pauses, and at its end.
    std::optional<Failure> failure;
    if (asked.finished()) {
        failure = file.commit(run.console.input_is_terminal());
        if (file.torn_tail_cut() > 0) run.reports.tell(torn_tail_cut(file.torn_tail_cut()));
        if (!failure) {
            end_dialogue(run);
            return true;
        }
    }
    if (!failure) failure = asked.refused;
    const std::string_view unfinished =
        file.found_no_file() ? dialogue.unfinished_no_file : dialogue.unfinished;
    file.abandon();
    report_unfinished(run, failure, unfinished);
    return false;
}

static_assert(std::ranges::all_of(kConferenceQuestions, [](const auto& q) {
    return q.entry.key.size() <= HeldFile::kLongestKey;
}));

bool add_held_block(Run& run, const Dialogue<ConferenceAnswers>& dialogue) {
    undo::say_at_ending(dialogue.unfinished);
    HeldFile& held = run.held_file;
    HeldFile::Block block = held.begin_block(kConferenceQuestions.size() + 1);
    block.write_entry("", "");  // the empty line that opens the block
    Asked asked;
    ask_script<kConferenceQuestions, 0>(run, block, asked,
                                        std::make_index_sequence<kConferenceQuestions.size()>());
    held.end_block(block);
    if (asked.finished() && !held.still_locked()) {
        ConfigFile file(ConfigFile::Resumed{}, held);
        return finish_dialogue(run, dialogue, file, asked);
    }
    std::optional<Failure> failure;
    if (asked.finished()) {
        failure = held.append_block();
        if (!failure) {
            end_dialogue(run);
            return true;
        }
    }
    held.drop_block();
    if (asked.out_of_step) {
        stop_out_of_step(run, dialogue.name, *asked.out_of_step);
    } else {
        report_unfinished(run, failure, dialogue.unfinished);
    }
    return false;
}

void skip_after_a_failure(Run& run, std::size_t answers) {
    // Once: a batch may have sent thousands.
    if (run.after_failure.says_skip()) run.reports.report(std::string(kSentDialoguesNotRun));
    drop_answers(run, answers);
}

// For the two dialogues' tables.
template bool begin_dialogue(Run&, const Dialogue<NewFileAnswers>&, NewFileAnswers&, ConfigFile&);
template bool begin_dialogue(Run&, const Dialogue<ConferenceAnswers>&, ConferenceAnswers&,
                             ConfigFile&);
template void ask<kNewFileQuestions, 0, kFirstScreenQuestions>(Run&, NewFileAnswers&, ConfigFile&,
                                                               Asked&);
template void ask<kNewFileQuestions, kFirstScreenQuestions, kNewFileQuestions.size()>(
    Run&, NewFileAnswers&, ConfigFile&, Asked&);
template void ask<kConferenceQuestions, 0, kConferenceQuestions.size()>(Run&, ConferenceAnswers&,
                                                                        ConfigFile&, Asked&);
template bool finish_dialogue(Run&, const Dialogue<NewFileAnswers>&, ConfigFile&, const Asked&);
template bool finish_dialogue(Run&, const Dialogue<ConferenceAnswers>&, ConfigFile&, const Asked&);

bool sync_deferred_writes(Run& run) {
    const std::optional<Failure> failure = run.held_file.sync();
    if (failure) run.reports.report(message_of(*failure));
    return !failure;
}

}  // namespace zuzidez
