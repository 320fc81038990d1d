// The loop that walks a dialogue's table (dialogue_tables.hpp): each answer is one
// configuration entry of KOVA.CFG. A dialogue is all or nothing: its entries reach
// KOVA.CFG only once its last answer is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "SOURCE/configuration/config_layout.hpp"
#include "SOURCE/run/run.hpp"
#include "SOURCE/writer/config_file.hpp"

namespace zuzidez {

// A script's answer its entry does not take: the run stops before the dialogue writes.
struct OutOfStep {
    std::uint64_t line = 0;     // its input line
    std::string_view entry;     // the entry's name
    std::string answer;         // as it was read
    std::uint64_t length = 0;   // as it came, past the bytes a line keeps
    std::string_view expected;  // what the entry takes, as --check words it
};

// What became of a dialogue's asking.
struct Asked {
    // Why the file refused what was written: nothing more is written.
    std::optional<Failure> refused;
    bool input_ended = false;   // the input ended before the last answer
    bool input_failed = false;  // standard input could not be read: nothing more is asked
    // Where a script's line was out of step: rare, so kept apart, and the rest of what
    // every dialogue of a batch starts with stays a few words.
    std::unique_ptr<OutOfStep> out_of_step;
    bool finished() const { return !refused && !input_ended && !input_failed && !out_of_step; }
};

// A dialogue's table (dialogue_tables.hpp) and what is said of it.
template <typename Answers>
struct Dialogue {
    std::string_view name;                // "the new-file dialogue"
    std::string_view unfinished;          // what is said when it does not finish
    std::string_view unfinished_no_file;  // the same where there was no KOVA.CFG
    std::span<const Question<Answers>> questions;
    // Where KOVA.CFG holds what Up calls back for each question.
    OldValues old_values;
    std::size_t answers() const { return questions.size(); }
};

// One line of standard input; false at its end or when it cannot be read, which is
// then reported (once).
bool read_line(Run& run, std::string& line);
// False, with the failure reported (once), where standard input could not be read.
bool input_failed(Run& run);
// A script's next line, as a view good until the next line is read; the same otherwise.
// Inline: a batch reads six a dialogue.
[[gnu::always_inline]] inline std::optional<std::string_view> read_script_line(Run& run) {
    std::optional<std::string_view> line = run.console.next_script_line();
    if (!line) input_failed(run);
    return line;
}
// The same into an answer field; at a terminal Up and Down call back the field's earlier
// answers (run.recall), and the answer is kept among them.
bool read_answer_recalling(Run& run, std::string& field);
inline bool read_answer(Run& run, std::string& field) {
    return run.recall.in_use() ? read_answer_recalling(run, field) : read_line(run, field);
}

// Opens KOVA.CFG for the dialogue; an ending signal from here on says the dialogue did
// not finish. At a terminal what KOVA.CFG holds now is offered to Up as well. False,
// with the refusal reported, when it could not be opened: nothing is asked then, and a
// script's answers for it are read and dropped.
template <typename Answers>
bool begin_dialogue(Run& run, const Dialogue<Answers>& dialogue, Answers& answers,
                    ConfigFile& file);

// Asks the questions kBegin up to kEnd of the table kTable in order, on from what
// `asked` holds: its prompt on the screen, one line of input, the entry (its key text
// and the answer) to the file; at a terminal the line goes into its field, where Up
// finds it again. The end or a failure of the input ends the asking;
// after a refused write, what follows is the run's rule after a failure
// (after_failure.hpp).
template <const auto& kTable, std::size_t kBegin, std::size_t kEnd, typename Answers>
void ask(Run& run, Answers& answers, ConfigFile& file, Asked& asked);

// Whether the dialogue ends here: the input ended or failed, the script's lines were out
// of step, or a write was refused where nothing more is read after it.
inline bool stop_asking(const Run& run, const Asked& asked) {
    return asked.input_failed || asked.input_ended || asked.out_of_step ||
           (asked.refused && !run.after_failure.reads_on_after_refusal());
}

// Ends a dialogue: what it wrote becomes KOVA.CFG's if it finished, else KOVA.CFG stays
// as it was; either way the operator hears of what went wrong. A script's answer out of
// step ends the run. Whether the dialogue finished and KOVA.CFG took it without a
// failure.
template <typename Answers>
bool finish_dialogue(Run& run, const Dialogue<Answers>& dialogue, ConfigFile& file,
                     const Asked& asked);

// A script's block the quick way, once the run's held file took it
// (HeldFile::takes_next_block): asked into the held file, which appends it in one write,
// or hands it to a ConfigFile to commit where a wait for input let the lock go. Whether
// the dialogue finished and KOVA.CFG took it without a failure.
bool add_held_block(Run& run, const Dialogue<ConferenceAnswers>& dialogue);

// Called before the menu reads a choice. A choice that is not yet at hand comes after a
// wait: it is a new request, run even after a failed dialogue.
inline void await_choice(Run& run) {
    if (run.after_failure.skips_next() && !run.input_at_hand()) run.after_failure.input_paused();
}

// Reads and drops a dialogue's `answers` lines of a script, where the dialogue is not run
// after a failure.
void skip_after_a_failure(Run& run, std::size_t answers);
// Whether a script's dialogue is not run, its answers read and dropped: a dialogue
// before it failed, and this one was sent with it.
template <typename Answers>
bool skipped_after_a_failure(Run& run, const Dialogue<Answers>& dialogue) {
    if (!run.after_failure.skips_next()) return false;
    skip_after_a_failure(run, dialogue.answers());
    return true;
}

// Brings to disk what an unattended run wrote, before the program ends.
bool sync_deferred_writes(Run& run);

}  // namespace zuzidez
