/*
 * Measures a menu program at a pseudo-terminal in three ways: the bytes each screen step sends
 * beside the least needed, the time from a key to its output beside a trivial C program's, and the
 * system calls from one read of keys to the next. The runs type dialogues burst by burst and let
 * the program come to rest before the next burst. Figures are appended to the caller's list; a
 * failure is reported through broken(), and the step, round or measurement it spoils is given up.
 * The timed and traced runs share their answers and the helpers that open and close an add
 * dialogue.
 */
#include "terminal_steps.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "least_bytes.hpp"
#include "pty_program.hpp"
#include "tests/support/dialogue_fixture.hpp"

namespace bench {
namespace {

const std::vector<std::string> kConferenceAnswers = {"1", "12", "N", "A", "1"};

// The marks of bracketed paste, which a terminal puts around pasted text so that a program can
// tell it from typed keys.
const std::string kPasteStart = "\x1b[200~";
const std::string kPasteEnd = "\x1b[201~";

// The kinds of step, each one figure: its worst step beside the least.
struct Kind {
    // Copied into each step and compared there as text, so no two kinds may share a name.
    const char* name;
    const char* figure;
};
const Kind kFirstMenu{"first menu", "the first menu"};
const Kind kTypedKey{"typed key", "one typed key (the worst of all typed)"};
const Kind kMenuToCreate{"menu to create", "menu to the first question (create)"};
const Kind kMenuToAdd{"menu to add", "menu to the first question (add)"};
const Kind kQuestionCreate{"question create", "each question step (create; the worst)"};
const Kind kQuestionAdd{"question add", "each question step (add; the worst)"};
const Kind kTagScreen{"tag screen", "first screen to the tag screen"};
const Kind kBackFromCreate{"back from create", "last answer back to the menu (create)"};
const Kind kBackFromAdd{"back from add", "last answer back to the menu (add; the worst)"};
const Kind kFarewell{"farewell", "\"3\" to the farewell (the worst)"};
const Kind kPasteText{"paste text", "a paste into an answer"};
const Kind kPasteAnswers{"paste answers", "a paste of the last four answers"};
const Kind kBackspace{"backspace", "Backspace at the end of an answer"};
const Kind kLeft{"left", "Left inside an answer"};
const Kind kSameSize{"same size", "SIGWINCH with no change of size, bytes sent"};

struct Step {
    std::string kind;
    std::string label;
    std::size_t sent = 0;
    std::size_t least = 0;
    int changed = 0;
    // With a least of 0 there is nothing to divide by: no bytes sent counts as a perfect 1.0, and
    // 7 bytes sent count as 7.0. Otherwise 105 sent for a least of 100 gives 1.05.
    double ratio() const {
        return least == 0 ? (sent == 0 ? 1.0 : static_cast<double>(sent))
                          : static_cast<double>(sent) / static_cast<double>(least);
    }
};

// Stands for the terminal before the program's first output, when nothing is known of what it
// shows; marking it unknown keeps it apart from a screen known to be blank.
Shot unknown_screen() {
    Shot s;
    s.columns = 80;
    s.rows = 25;
    s.cells.resize(80 * 25);
    s.known = false;
    return s;
}

// One run of the program, each step settled and set beside the least it takes.
class SteppedRun {
  public:
    // The program already starts here, with pty_; start() only collects its first screen. The
    // emulator has to have the 80x25 size that PtyProgram gives the terminal, or the captured
    // output would wrap and land elsewhere.
    SteppedRun(const std::string& program, const std::string& directory, std::string name)
        : pty_({program}, directory, "KOVA.CFG"), name_(std::move(name)), emulator_(80, 25) {}

    void start() {
        step(kFirstMenu, "start", [] {});
    }
    void keys(const Kind& kind, const std::string& label, const std::string& keys) {
        // The kinds are compared by address, so callers have to pass the constants themselves and
        // not copies. The choice matters because settle() must know which bytes the program reads
        // from KOVA.CFG besides the keys.
        const bool begins_dialogue = &kind == &kMenuToCreate || &kind == &kMenuToAdd;
        // The message that a conference was added counts those KOVA.CFG then holds.
        const bool ends_add = &kind == &kBackFromAdd || &kind == &kPasteAnswers;
        step(kind, label, [&] {
            if (begins_dialogue) {
                pty_.type_beginning_dialogue(keys);
            } else if (ends_add) {
                pty_.type_ending_dialogue(keys);
            } else {
                pty_.type(keys);
            }
        });
    }
    void signal(const Kind& kind, const std::string& label, int sig) {
        step(kind, label, [&] { pty_.signal(sig); });
    }
    // The answer typed key by key, then Enter as a step of `enter`.
    void answer(const std::string& text, const Kind& enter, const std::string& label) {
        // Each character is settled as a step of its own, so the figure for typed keys judges
        // every echo and not an average over the answer.
        for (char c : text)
            keys(kTypedKey, label + " key '" + std::string(1, c) + "'", std::string(1, c));
        keys(enter, "Enter after " + label, "\r");
    }
    void expect_exit() {
        // A run that already failed has been reported, so its exit is not reported a second time.
        if (!failed_ && (!pty_.ended() || pty_.exit_status() != 0))
            broken(name_ + ": the program did not end with status 0");
    }

    std::vector<Step> steps;

  private:
    void step(const Kind& kind, const std::string& label, const std::function<void()>& act) {
        // After one failure the screen and the dialogue are out of step with the script, so the
        // remaining steps of the run do nothing.
        if (failed_) return;
        // The screen is captured before the keys go out, since the least is the cost of getting
        // from this screen to the one after the step.
        const Shot before = steps.empty() ? unknown_screen() : emulator_.shot();
        act();
        const std::optional<std::string> got = pty_.settle();
        if (!got) {
            broken(name_ + ": the program did not wait again after " + label);
            failed_ = true;
            return;
        }
        if (const char* dump = std::getenv("ZUZIDEZ_BENCH_DUMP")) {
            // The counter is shared by all runs in the process, so the create and add runs number
            // their files in one sequence and do not overwrite each other.
            static int n = 0;
            write_file(std::string(dump) + "/" + std::to_string(n++), *got);
        }
        // The emulator keeps its state between steps: each output is fed once and in order, and
        // the resulting screen becomes the starting point of the next step.
        emulator_.feed(*got);
        const Least least = least_bytes(before, emulator_.shot());
        // What mode_bytes() counts in the output is added to the least, so those bytes stand on
        // both sides of the ratio: 120 sent against 90 for the cells and 20 for modes is 120 /
        // 110, about 1.09.
        steps.push_back({kind.name, name_ + ": " + label, got->size(),
                         least.bytes + mode_bytes(*got), least.changed_cells});
    }

    PtyProgram pty_;
    std::string name_;
    Emulator emulator_;
    bool failed_ = false;
};

std::string answer_label(std::size_t k) {
    return "answer " + std::to_string(k + 1);
}

std::vector<Step> new_file_run(const std::string& program, const std::string& directory) {
    SteppedRun run(program, directory, "create");
    run.start();
    run.keys(kTypedKey, "\"1\" at the menu", "1");
    run.keys(kMenuToCreate, "Enter after \"1\"", "\r");
    for (std::size_t k = 0; k < kTypedNewFileAnswers.size(); ++k) {
        // k counts from 0, so with 11 answers on the first screen it is the Enter at k = 10 that
        // brings the tag screen. The last Enter leads back to the menu, and the others stay within
        // the dialogue.
        const Kind& enter = k + 1 == kFirstScreenAnswers           ? kTagScreen
                            : k + 1 == kTypedNewFileAnswers.size() ? kBackFromCreate
                                                                   : kQuestionCreate;
        run.answer(kTypedNewFileAnswers[k], enter, answer_label(k));
    }
    run.keys(kTypedKey, "\"3\" at the menu", "3");
    run.keys(kFarewell, "Enter after \"3\"", "\r");
    run.expect_exit();
    return run.steps;
}

std::vector<Step> add_run(const std::string& program, const std::string& directory) {
    SteppedRun run(program, directory, "add");
    run.start();
    run.keys(kTypedKey, "\"2\" at the menu", "2");
    run.keys(kMenuToAdd, "Enter after \"2\"", "\r");
    for (std::size_t k = 0; k < kConferenceAnswers.size(); ++k) {
        // The conditional yields a reference to one of the two constants and makes no copy, which
        // the comparison by address in keys() depends on.
        const Kind& enter = k + 1 == kConferenceAnswers.size() ? kBackFromAdd : kQuestionAdd;
        run.answer(kConferenceAnswers[k], enter, answer_label(k));
    }
    // The terminal keeps its size, so whatever the program sends here is a redraw without need.
    run.signal(kSameSize, "SIGWINCH at the menu", SIGWINCH);
    run.keys(kTypedKey, "\"2\" at the menu again", "2");
    run.keys(kMenuToAdd, "Enter after \"2\" again", "\r");
    run.keys(kPasteText, "\"C:\\MAIL\\\" pasted into answer 1",
             kPasteStart + "C:\\MAIL\\" + kPasteEnd);
    run.keys(kBackspace, "Backspace", "\x7f");
    run.keys(kLeft, "Left", "\x1b[D");
    // Filed as a typed key, so that an insertion in the middle competes with plain echoes for the
    // worst one.
    run.keys(kTypedKey, "answer 1 key 'X' inside it", "X");
    run.keys(kQuestionAdd, "Enter after answer 1", "\r");
    run.signal(kSameSize, "SIGWINCH inside the dialogue", SIGWINCH);
    // The paste carries its own line ends, so it answers questions two to five and closes the
    // dialogue in one burst; keys() therefore treats this kind as the end of an add.
    run.keys(kPasteAnswers, "four answers pasted, each with its line end",
             kPasteStart + "12\rN\rA\r1\r" + kPasteEnd);
    run.keys(kTypedKey, "\"3\" at the menu", "3");
    run.keys(kFarewell, "Enter after \"3\"", "\r");
    run.expect_exit();
    return run.steps;
}

void print_steps(const std::vector<Step>& steps) {
    std::printf(
        "screen steps at an 80x25 pty: bytes sent / the least, from the capture in "
        "libvterm\n");
    // The body moves k itself, since a run of typed keys takes up several steps at once.
    for (std::size_t k = 0; k < steps.size();) {
        const Step& s = steps[k];
        // A run of typed keys on one line: the ratio of each.
        if (s.kind == kTypedKey.name) {
            std::size_t end = k;
            std::size_t sent = 0;
            std::size_t least = 0;
            std::string ratios;
            char buffer[32];
            // Consecutive typed keys share a line with their sums and single ratios: 6 / 5 and 5 /
            // 5 print as 11 / 10 with 1.20 and 1.00 after it.
            while (end < steps.size() && steps[end].kind == kTypedKey.name) {
                sent += steps[end].sent;
                least += steps[end].least;
                std::snprintf(buffer, sizeof buffer, " %.2f", steps[end].ratio());
                ratios += buffer;
                ++end;
            }
            std::printf("  %-58s %5zu / %-5zu   each:%s\n",
                        (std::to_string(end - k) + " typed key(s) from " + s.label).c_str(), sent,
                        least, ratios.c_str());
            k = end;
            continue;
        }
        std::printf("  %-58s %5zu / %-5zu %6.3f  (%d cells changed)\n", s.label.c_str(), s.sent,
                    s.least, s.ratio(), s.changed);
        ++k;
    }
}

void add_step_figures(const std::vector<Step>& steps, std::vector<Figure>& figures) {
    // kSameSize is left out here: its ideal is no bytes at all, so a ratio would say little, and
    // it gets a figure in bytes further down.
    for (const Kind* kind : {&kFirstMenu, &kTypedKey, &kMenuToCreate, &kMenuToAdd, &kQuestionCreate,
                             &kQuestionAdd, &kTagScreen, &kBackFromCreate, &kBackFromAdd,
                             &kFarewell, &kPasteText, &kPasteAnswers, &kBackspace, &kLeft}) {
        const Step* worst = nullptr;
        int count = 0;
        for (const Step& s : steps) {
            if (s.kind != kind->name) continue;
            ++count;
            // Among equal ratios the earliest step stays, so the label in the figure names the
            // first place where the worst case occurred.
            if (!worst || s.ratio() > worst->ratio()) worst = &s;
        }
        // A run that failed halfway lacks the kinds after that point; each is reported as missing
        // instead of getting a made-up value.
        if (!worst) {
            broken(std::string("no step measured: ") + kind->figure);
            continue;
        }
        figures.push_back(
            {std::string("bytes / least: ") + kind->figure, worst->ratio(), 1.05, "ratio",
             std::to_string(worst->sent) + " / " + std::to_string(worst->least) + " B (" +
                 worst->label + "), of " + std::to_string(count) + " step(s)"});
    }
    std::size_t same_size = 0;
    for (const Step& s : steps) {
        if (s.kind == kSameSize.name) same_size = std::max(same_size, s.sent);
    }
    figures.push_back({kSameSize.figure, static_cast<double>(same_size), 0.0, "bytes",
                       "kill -WINCH at the menu and inside a dialogue, the most either sent"});
}

}  // namespace

void measure_screen_steps(const Programs& programs, std::vector<Figure>& figures) {
    const std::string dir = temporary_directory();
    // Each run gets a directory of its own, so the add run does not find the KOVA.CFG that the
    // create run wrote.
    std::filesystem::create_directory(dir + "/create");
    std::filesystem::create_directory(dir + "/add");
    const std::vector<Step> create = new_file_run(programs.program, dir + "/create");
    const std::vector<Step> add = add_run(programs.program, dir + "/add");
    std::filesystem::remove_all(dir);
    std::vector<Step> all = create;
    all.insert(all.end(), add.begin(), add.end());
    print_steps(all);
    std::printf("\n");
    add_step_figures(all, figures);
    // The whole create dialogue: from the menu on the screen to the program's end.
    std::size_t sent = 0;
    std::size_t least = 0;
    // Step 0 is the program's start with its first menu, which is not part of the dialogue, so the
    // sum begins at 1.
    for (std::size_t k = 1; k < create.size(); ++k) {
        sent += create[k].sent;
        least += create[k].least;
    }
    // Covers a run that failed before any step after the start. It guards the division, and with
    // an empty list also the size minus one, which would wrap around.
    if (least == 0) {
        broken("no create dialogue measured");
        return;
    }
    figures.push_back({"bytes / least: a whole create dialogue, menu to exit",
                       static_cast<double>(sent) / static_cast<double>(least), 1.05, "ratio",
                       std::to_string(sent) + " / " + std::to_string(least) + " B over " +
                           std::to_string(create.size() - 1) + " steps, keys typed one by one"});
}

}  // namespace bench

namespace bench {
namespace {

// Answers long enough to give each dialogue a dozen typed keys.
const std::vector<std::string> kTimedAnswers = {"100", "1234", "Y", "ABC", "500"};

// Byte counts from one untimed dialogue, which tell time_to_bytes() when the output of a key is
// complete. They hold for later dialogues only as long as the same answers bring the same number
// of bytes.
struct Calibration {
    std::vector<std::vector<std::size_t>> key_bytes;  // of each key of each answer
    std::vector<std::size_t> enter_bytes;             // of each Enter inside the dialogue
};

bool settled_quietly(PtyProgram& pty, const std::string& what) {
    const std::optional<std::string> more = pty.settle();
    // An empty result is the good case: the program waits again and nothing came beyond the
    // expected bytes.
    if (more && more->empty()) return true;
    broken(what + (more ? ": more bytes than the first dialogue sent" : ": did not wait again"));
    return false;
}

// What the keys sent brought, once the program waits again.
bool settled(PtyProgram& pty, std::size_t* bytes = nullptr) {
    const std::optional<std::string> got = pty.settle();
    if (!got) {
        broken("the program did not wait again after a key");
        return false;
    }
    if (bytes) *bytes = got->size();
    return true;
}

bool step(PtyProgram& pty, const std::string& keys, std::size_t* bytes = nullptr) {
    pty.type(keys);
    return settled(pty, bytes);
}

// Menu entry 2, up to its first question.
bool begin_adding(PtyProgram& pty) {
    if (!step(pty, "2")) return false;
    // The Enter opens the dialogue, so the size of the file is taken here and not at the "2"
    // before it.
    pty.type_beginning_dialogue("\r");
    return settled(pty);
}

// The Enter after the last answer, back to the menu and its message of what was added.
bool end_adding(PtyProgram& pty) {
    pty.type_ending_dialogue("\r");
    return settled(pty);
}

std::optional<Calibration> calibrate(PtyProgram& program) {
    Calibration c;
    if (!begin_adding(program)) return std::nullopt;
    for (std::size_t k = 0; k < kTimedAnswers.size(); ++k) {
        c.key_bytes.emplace_back();
        for (char key : kTimedAnswers[k]) {
            std::size_t bytes = 0;
            if (!step(program, std::string(1, key), &bytes)) return std::nullopt;
            c.key_bytes.back().push_back(bytes);
        }
        // The last Enter goes through end_adding() and gets no entry, so enter_bytes is one
        // shorter than the list of answers; the timed loop leaves out the same Enter.
        if (k + 1 == kTimedAnswers.size()) {
            if (!end_adding(program)) return std::nullopt;
            continue;
        }
        std::size_t bytes = 0;
        if (!step(program, "\r", &bytes)) return std::nullopt;
        c.enter_bytes.push_back(bytes);
    }
    return c;
}

double timed(PtyProgram& pty, const std::string& keys, std::size_t bytes, const char* what) {
    const double us = pty.time_to_bytes(keys, bytes);
    // The negative value is still returned and stored, but time_one_round() gives up the whole
    // round once anything is broken, so it reaches no median.
    if (us < 0) broken(std::string(what) + ": the bytes did not come");
    // Done after the clock has stopped: it waits until the program is ready, so that the next key
    // does not meet one still busy with this one.
    settled_quietly(pty, what);
    return us;
}

}  // namespace

namespace {

// The medians of one round, and the ratio of each to the trivial program's.
struct Round {
    // The plain fields hold the trivial program's times in microseconds, the others those of the
    // measured program.
    double enter = 0, enter_plain = 0, key = 0, key_plain = 0;
    std::size_t enters = 0, keys = 0;
    std::size_t prompt = 0;
};

// One round: the program and the trivial programs started afresh, then `dialogues`
// dialogues timed key by key beside them, interleaved.
std::optional<Round> time_one_round(const Programs& programs, int dialogues) {
    const std::string dir = temporary_directory();
    PtyProgram program({programs.program}, dir, "KOVA.CFG");
    // Needed before the first key, as this is where the base of bytes read is set.
    if (!program.settle()) {
        broken("no menu for the timing");
        return std::nullopt;
    }
    const std::optional<Calibration> c = calibrate(program);
    if (!c) return std::nullopt;
    // The trivial program writes as many bytes as the first Enter brought, so both are timed for
    // output of like size.
    const std::size_t prompt = c->enter_bytes.front();
    PtyProgram line({programs.plain_prompt, "line", std::to_string(prompt)}, dir);
    PtyProgram key({programs.plain_prompt, "key"}, dir);
    // The trivial program writes its ">" after it has set the terminal modes, so once this has
    // arrived, no key is echoed by the terminal itself.
    if (!line.settle() || !key.settle()) {
        broken("the trivial program did not start");
        return std::nullopt;
    }
    // The answers have 14 characters and 4 Enters before the last, so 4 dialogues give 56 keys and
    // 16 Enters a round, and 10 dialogues give 140 and 40.
    std::vector<double> enter, enter_plain, keys, keys_plain;
    for (int d = 0; d < dialogues && !any_broken(); ++d) {
        if (!begin_adding(program)) return std::nullopt;
        for (std::size_t k = 0; k < kTimedAnswers.size(); ++k) {
            for (std::size_t j = 0; j < kTimedAnswers[k].size(); ++j) {
                const std::string typed(1, kTimedAnswers[k][j]);
                keys.push_back(timed(program, typed, c->key_bytes[k][j], "a typed key"));
                // Timed right after its counterpart, so that a slow spell of the machine tends to
                // fall on both.
                keys_plain.push_back(timed(key, typed, 1, "the trivial echo"));
            }
            if (k + 1 == kTimedAnswers.size()) {
                // The dialogue's end: the file is synced.
                if (!end_adding(program)) return std::nullopt;
                continue;
            }
            enter.push_back(timed(program, "\r", c->enter_bytes[k], "Enter inside a dialogue"));
            enter_plain.push_back(timed(line, "\r", prompt, "the trivial prompt"));
        }
    }
    step(program, "3");
    step(program, "\r");
    std::filesystem::remove_all(dir);
    // Also catches a failure in the two farewell steps above, whose results are not looked at
    // there.
    if (any_broken()) return std::nullopt;
    return Round{median(enter), median(enter_plain), median(keys), median(keys_plain),
                 enter.size(),  keys.size(),         prompt};
}

// The median of the rounds' ratios, with their range, as a figure.
Figure latency_figure(const char* name, const char* trivial, const std::vector<Round>& rounds,
                      double Round::*ours, double Round::*plain, std::size_t Round::*count) {
    // Ratios are formed within a round and only then compared between rounds: 1.10, 1.30 and 1.15
    // give 1.15. The list of rounds must not be empty, as its first element and its extremes are
    // read below.
    std::vector<double> ratios;
    for (const Round& r : rounds)
        ratios.push_back(r.*ours / r.*plain);
    const Round& first = rounds.front();
    char how[400];
    std::snprintf(how, sizeof how,
                  "the median of %zu rounds, each with the programs started afresh and %zu of "
                  "each timed interleaved, of the ratio of medians (rounds from %.3f to %.3f); "
                  "the first round %.1f us beside %.1f us for a C program that %s",
                  rounds.size(), first.*count, *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()), first.*ours, first.*plain,
                  trivial);
    return {name, median(ratios), 1.2, "ratio", how};
}

}  // namespace

// Where each process runs decides a round's times as much as the work does: the rounds
// start the programs afresh, so no one placement decides the figure.
void measure_key_latency(const Programs& programs, std::vector<Figure>& figures) {
    const int rounds = programs.quick ? 3 : 7;
    const int dialogues = programs.quick ? 4 : 10;
    std::vector<Round> timed_rounds;
    for (int r = 0; r < rounds; ++r) {
        const std::optional<Round> round = time_one_round(programs, dialogues);
        // One failed round ends the measurement without a figure; the reason has been reported by
        // then.
        if (!round) return;
        timed_rounds.push_back(*round);
    }
    const std::string prompt = std::to_string(timed_rounds.front().prompt);
    const std::string reads_a_line = "reads a line and writes a " + prompt + "-byte prompt";
    figures.push_back(latency_figure(
        "Enter to the next prompt inside a dialogue / a trivial C program", reads_a_line.c_str(),
        timed_rounds, &Round::enter, &Round::enter_plain, &Round::enters));
    figures.push_back(latency_figure("a typed key to its echo / a trivial C program",
                                     "writes back each key it reads (raw mode)", timed_rounds,
                                     &Round::key, &Round::key_plain, &Round::keys));
}

namespace {

struct Burst {
    std::string keys;
    const char* kind;  // nullptr: not measured
    bool ends_adding = false;
};

// Compared by address further down, so a burst has to carry one of these two pointers and not a
// literal with the same text.
const char* const kKeyInDialogue = "key";
const char* const kAnswerInDialogue = "answer";

std::vector<Burst> traced_bursts() {
    // Every burst has to reach the program as one read, since the traced segments are paired with
    // this list by position. Here it is 2 to open, 14 keys, 5 Enters and 2 to leave, 23 in all.
    std::vector<Burst> bursts = {{"2", nullptr}, {"\r", nullptr}};
    for (std::size_t k = 0; k < kTimedAnswers.size(); ++k) {
        for (char key : kTimedAnswers[k])
            bursts.push_back({std::string(1, key), kKeyInDialogue});
        const bool last = k + 1 == kTimedAnswers.size();
        bursts.push_back({"\r", last ? nullptr : kAnswerInDialogue, last});
    }
    bursts.push_back({"3", nullptr});
    bursts.push_back({"\r", nullptr});
    return bursts;
}

struct Segment {
    int calls = 0;
    std::string names;
};

// The system calls from each read of the keys to the next, the file's own left out: its
// opening, writes, syncs and closing, and the directory's sync.
std::vector<Segment> segments_of(const std::string& trace) {
    std::vector<Segment> segments;
    std::set<int> file_descriptors;
    // Takes the call's name, a leading number among its arguments and its result. Lines without a
    // numeric result, such as signals and the exit notice, do not match and are skipped.
    const std::regex call(R"(^([a-z0-9_]+)\((\d*)[^\n]*\)\s+=\s+(-?\d+))");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        const std::string name = m[1];
        // -1 stands for a call whose first argument is not a number, and matches no descriptor in
        // the set.
        const int first = m[2].length() > 0 ? std::stoi(m[2]) : -1;
        const long result = std::stol(m[3]);
        // The read that opens a segment is counted in it as well: a read of a key, a write and a
        // poll before the next read make 3 calls. A read that returned nothing or failed opens
        // none.
        if (name == "read" && first == 0 && result > 0) segments.emplace_back();
        const bool opens_file =
            name == "openat" && (line.find("\"KOVA.CFG\"") != std::string::npos ||
                                 line.find("\".\"") != std::string::npos);
        if (opens_file) {
            if (result >= 0) file_descriptors.insert(static_cast<int>(result));
            continue;
        }
        if (file_descriptors.count(first)) {
            // The number is free again after the close and may next stand for something else,
            // whose calls do count.
            if (name == "close") file_descriptors.erase(first);
            continue;
        }
        // Calls before the first key belong to the program's start and to no burst.
        if (segments.empty()) continue;
        ++segments.back().calls;
        segments.back().names += (segments.back().names.empty() ? "" : " ") + name;
    }
    return segments;
}

}  // namespace

void measure_system_calls(const Programs& programs, std::vector<Figure>& figures) {
    const std::string dir = temporary_directory();
    const std::string trace = dir + "/trace";
    std::filesystem::create_directory(dir + "/work");
    const std::vector<Burst> bursts = traced_bursts();
    {
        // With -D strace runs detached and the program stays the direct child, so the counters and
        // the exit status read through its process number are its own. The trace goes to a file
        // and keeps off the terminal.
        PtyProgram traced({"strace", "-D", "-qq", "-o", trace, programs.program}, dir + "/work",
                          "KOVA.CFG");
        if (!traced.settle()) {
            broken("no menu under strace");
            return;
        }
        for (const Burst& b : bursts) {
            if (!(b.ends_adding ? end_adding(traced) : step(traced, b.keys))) return;
        }
        if (!traced.ended()) broken("the traced program did not end");
    }
    const std::vector<Segment> segments = segments_of(read_file(trace));
    std::filesystem::remove_all(dir);
    // With another number of segments, some burst was read in parts or together with its
    // neighbour, and pairing by position would charge calls to the wrong burst.
    if (segments.size() != bursts.size()) {
        broken("strace shows " + std::to_string(segments.size()) + " reads of keys for " +
               std::to_string(bursts.size()) + " bursts");
        return;
    }
    for (const char* kind : {kKeyInDialogue, kAnswerInDialogue}) {
        const Segment* worst = nullptr;
        for (std::size_t k = 0; k < bursts.size(); ++k) {
            if (bursts[k].kind != kind) continue;
            if (!worst || segments[k].calls > worst->calls) worst = &segments[k];
        }
        if (!worst) continue;
        figures.push_back(
            {std::string("system calls per ") + (kind == kKeyInDialogue ? "typed key" : "answer") +
                 " inside a dialogue, besides the file's (the most)",
             static_cast<double>(worst->calls), 4, "calls",
             "strace -D in a pty, from one read of the keys to the next: " + worst->names});
    }
}

}  // namespace bench
