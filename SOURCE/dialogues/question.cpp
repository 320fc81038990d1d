#include "question.hpp"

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

bool input_failed(Run& run) {
    if (run.console.input_error() != 0) run.reports.report_input_failure(run.console.input_error());
    return false;
}

}  // namespace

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

bool stop_asking(const Run& run, const Asked& asked) {
    return asked.input_failed || asked.input_ended || asked.out_of_step ||
           (asked.refused && !run.after_failure.reads_on_after_refusal());
}

namespace {

// What a script's answer should have been, where its entry does not take it. Enter alone
// gives an empty answer, so one is always taken.
std::optional<std::string_view> wrong_kind(const layout::Entry& entry, std::string_view answer) {
    if (answer.empty()) return std::nullopt;
    return answer_problem(entry.answer, AnswerText::whole(answer));
}

// Before the answer is part of the field: as it was read.
bool out_of_step(const Run& run, const layout::Entry& entry, const std::string& answer,
                 Asked& asked) {
    const std::optional<std::string_view> expected = wrong_kind(entry, answer);
    if (!expected) return false;
    asked.out_of_step = OutOfStep{run.console.lines_read(), layout::key_name(entry.key), answer,
                                  run.console.last_line_length(answer), *expected};
    return true;
}

// The loop made once for each way of reading, so a script's answers go by no test of
// the recall they cannot use.
template <bool (*read_into)(Run&, std::string&), typename Answers>
void ask_each(Run& run, std::span<const Question<Answers>> questions, Answers& answers,
              ConfigFile& file, Asked& asked) {
    for (const Question<Answers>& q : questions) {
        if (stop_asking(run, asked)) return;
        if (!asked.refused) {
            run.console.cprintf(q.prompt);
            run.console.cprintf(q.prompt_continued);
        }
        // Into the field itself, whose room the last run of this dialogue left.
        std::string& answer = answers.*q.answer;
        const bool read = read_into(run, answer);
        // The wait for the line sent the file what came before it.
        if (!asked.refused) asked.refused = run.refused();
        if (!read) {
            asked.input_failed = run.console.input_error() != 0;
            asked.input_ended = !asked.input_failed && !asked.refused;
            return;
        }
        // A text is taken as it comes, and only a script's lines are checked: most
        // answers of a batch go by without a call.
        if (run.checks_lines && q.entry.answer != layout::Answer::text &&
            out_of_step(run, q.entry, answer, asked))
            return;
        answer += '\n';
        if (asked.refused) continue;
        file.write_entry(q.entry.key, answer);
    }
}

}  // namespace

template <typename Answers>
void ask(Run& run, std::span<const Question<Answers>> questions, Answers& answers, ConfigFile& file,
         Asked& asked) {
    if (run.recall.in_use()) {
        ask_each<read_answer_recalling>(run, questions, answers, file, asked);
    } else {
        ask_each<read_line>(run, questions, answers, file, asked);
    }
}

namespace {

void stop_out_of_step(Run& run, std::string_view dialogue, ConfigFile& file,
                      const OutOfStep& out_of_step) {
    file.abandon();
    end_dialogue(run);
    run.reports.report(answer_of_wrong_kind(out_of_step.line, out_of_step.entry,
                                            {out_of_step.answer, out_of_step.length},
                                            out_of_step.expected, dialogue));
    run.out_of_step = true;
}

}  // namespace

template <typename Answers>
bool finish_dialogue(Run& run, const Dialogue<Answers>& dialogue, ConfigFile& file,
                     const Asked& asked) {
    if (asked.out_of_step) {
        stop_out_of_step(run, dialogue.name, file, *asked.out_of_step);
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
    end_dialogue(run);
    run.reports.report(failure ? message_of(*failure) : std::string(unfinished));
    run.after_failure.dialogue_failed();
    return false;
}

void await_choice(Run& run) {
    if (run.after_failure.skips_next() && !run.input_at_hand()) run.after_failure.input_paused();
}

template <typename Answers>
bool skipped_after_a_failure(Run& run, const Dialogue<Answers>& dialogue) {
    if (!run.after_failure.skips_next()) return false;
    // Once: a batch may have sent thousands.
    if (run.after_failure.says_skip()) run.reports.report(std::string(kSentDialoguesNotRun));
    drop_answers(run, dialogue.answers());
    return true;
}

// For the two dialogues' tables.
template bool begin_dialogue(Run&, const Dialogue<NewFileAnswers>&, NewFileAnswers&, ConfigFile&);
template bool begin_dialogue(Run&, const Dialogue<ConferenceAnswers>&, ConferenceAnswers&,
                             ConfigFile&);
template void ask(Run&, std::span<const Question<NewFileAnswers>>, NewFileAnswers&, ConfigFile&,
                  Asked&);
template void ask(Run&, std::span<const Question<ConferenceAnswers>>, ConferenceAnswers&,
                  ConfigFile&, Asked&);
template bool finish_dialogue(Run&, const Dialogue<NewFileAnswers>&, ConfigFile&, const Asked&);
template bool finish_dialogue(Run&, const Dialogue<ConferenceAnswers>&, ConfigFile&, const Asked&);
template bool skipped_after_a_failure(Run&, const Dialogue<NewFileAnswers>&);
template bool skipped_after_a_failure(Run&, const Dialogue<ConferenceAnswers>&);

bool sync_deferred_writes(Run& run) {
    const std::optional<Failure> failure = run.held_file.sync();
    if (failure) run.reports.report(message_of(*failure));
    return !failure;
}

}  // namespace zuzidez
