// Every signal that would end the program by default ends a script's dialogue as a
// terminate signal does: the files as they were, a line that says so, and death by that
// very signal. A signal ignored by whoever started the program stays ignored, and the
// file size limit fails a write instead of killing the program in the middle of it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"

namespace {

const std::vector<std::string> kConference = {"1", "12", "N", "A", "1"};
const std::string kOld = new_file(new_file_answers("old ")) + conference_block(kConference);

std::string message(const std::string& text) {
    return "zuzidez: " + text + "\n";
}

struct NamedSignal {
    std::string name;
    int number;
};

// The signals whose default action ends a process, but for SIGKILL, which nothing can
// catch, and SIGPIPE, which the program ignores on purpose.
std::vector<NamedSignal> ending_signals() {
    std::vector<NamedSignal> signals = {
        {"SIGINT", SIGINT},
        {"SIGTERM", SIGTERM},
        {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT},
        {"SIGUSR1", SIGUSR1},
        {"SIGUSR2", SIGUSR2},
        {"SIGALRM", SIGALRM},
        {"SIGVTALRM", SIGVTALRM},
        {"SIGPROF", SIGPROF},
        {"SIGXCPU", SIGXCPU},
        {"SIGIO", SIGIO},
        {"SIGPWR", SIGPWR},
        {"SIGTRAP", SIGTRAP},
        {"SIGSYS", SIGSYS},
        {"SIGABRT", SIGABRT},
        {"SIGRTMIN", SIGRTMIN},
        {"SIGRTMIN+5", SIGRTMIN + 5},
        {"SIGRTMAX", SIGRTMAX},
#ifdef SIGSTKFLT
        {"SIGSTKFLT", SIGSTKFLT},
#endif
    };
    return signals;
}

// Several of them dump core, a file in the test's directory.
void no_core_files() {
    const rlimit no_core{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
}

struct Place {
    const char* choice;
    const char* dialogue;
    int answered;
};
// The dialogue's answers, of the kinds its entries take.
std::vector<std::string> answers_of(const Place& place) {
    return std::string(place.choice) == "1" ? new_file_answers("answer ") : kConference;
}
// The first, a middle and the last question of each dialogue.
constexpr Place kPlaces[] = {{"1", "new-file", 0},       {"1", "new-file", 11},
                             {"1", "new-file", 22},      {"2", "add-conference", 0},
                             {"2", "add-conference", 2}, {"2", "add-conference", 4}};

// Where there was a KOVA.CFG, and where there was none.
struct Start {
    const char* name;
    Files before;
    const char* outcome;  // what the line says became of KOVA.CFG
};
const Start kStarts[] = {
    {"over a file",
     {{"KOVA.CFG", kOld}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
     "KOVA.CFG is as it was"},
    {"over no file", {}, "no KOVA.CFG was written"},
};

// The disposition a child inherits, set for the test's start of the program alone.
class StartingDisposition {
  public:
    StartingDisposition(int sig, void (*handler)(int)) : sig_(sig) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigaction(sig_, &action, &previous_);
    }
    ~StartingDisposition() { sigaction(sig_, &previous_, nullptr); }
    StartingDisposition(const StartingDisposition&) = delete;
    StartingDisposition& operator=(const StartingDisposition&) = delete;

  private:
    int sig_;
    struct sigaction previous_ {};
};

// The program is started with each signal's default action: a shell without job control
// starts a background job, the tests' own run among them, with SIGINT and SIGQUIT ignored.
TEST(EndingSignals, EachEndsAScriptsDialogueWithTheFileAsItWasAndKillsByItself) {
    no_core_files();
    for (const Start& start : kStarts) {
        for (const Place& place : kPlaces) {
            for (const NamedSignal& sig : ending_signals()) {
                SCOPED_TRACE(std::string(start.name) + ", " + place.dialogue + " after " +
                             std::to_string(place.answered) + " answers, " + sig.name);
                TemporaryDirectory dir;
                make_files(dir.path(), start.before);
                struct stat old {};
                const bool file_there = start.before.contains("KOVA.CFG");
                if (file_there) {
                    ASSERT_EQ(stat(dir.file("KOVA.CFG").c_str(), &old), 0);
                }
                std::unique_ptr<StartedProgram> started;
                {
                    const StartingDisposition by_default(sig.number, SIG_DFL);
                    started = std::make_unique<StartedProgram>(dir.path());
                }
                StartedProgram& program = *started;
                const std::vector<std::string> answers = answers_of(place);
                program.send(std::string(place.choice) + "\n" +
                             lines_of(std::vector<std::string>(answers.begin(),
                                                               answers.begin() + place.answered)));
                ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
                ASSERT_EQ(kill(program.pid(), sig.number), 0);
                ASSERT_TRUE(eventually([&] { return program.has_exited(); }));
                const ProgramRun run = program.wait();
                EXPECT_EQ(run.signal, sig.number) << "exit status " << run.exit_status;
                EXPECT_EQ(run.errors, message(std::string("the ") + place.dialogue +
                                              " dialogue did not finish; " + start.outcome));
                EXPECT_EQ(files_in(dir.path()), start.before);
                if (!file_there) continue;
                struct stat now {};
                ASSERT_EQ(stat(dir.file("KOVA.CFG").c_str(), &now), 0);
                EXPECT_EQ(now.st_ino, old.st_ino);
            }
        }
    }
}

// As nohup, or a shell's `trap '' SIG`, starts it: the signal is no reason to stop, in
// a dialogue or out of one.
TEST(EndingSignals, OneIgnoredWhenTheProgramStartedStaysIgnored) {
    no_core_files();
    for (const NamedSignal& sig : ending_signals()) {
        SCOPED_TRACE(sig.name);
        TemporaryDirectory dir;
        std::unique_ptr<StartedProgram> program;
        {
            const StartingDisposition ignored(sig.number, SIG_IGN);
            program = std::make_unique<StartedProgram>(dir.path());
        }
        // Inside the dialogue, then at the menu after it.
        for (const char* answers : {"2\n1\n", "12\nN\nA\n1\n"}) {
            program->send(answers);
            ASSERT_TRUE(
                eventually([&] { return program->waits_for_input() || program->has_exited(); }));
            ASSERT_FALSE(program->has_exited()) << "ended by the signal sent before";
            ASSERT_EQ(kill(program->pid(), sig.number), 0);
        }
        program->send("3\n");
        const ProgramRun run = program->wait();
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", conference_block(kConference)}}));
    }
}

// The limit on the size of a file a process may write, for the program started inside.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        const rlimit limit{bytes, previous_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
};

// `ulimit -f` below what a dialogue writes: the write fails as any failed write does,
// and the file stays as the dialogues before left it, for a new file, for a block
// appended past the limit, and for a script's third block, which goes to the file it
// holds from the blocks before: cut short by the limit, it is cut back off.
TEST(FileSizeLimit, AWritePastItFailsAsAWriteAndKeepsTheFile) {
    const std::vector<std::string> long_answers = new_file_answers(std::string(70, 'x'));
    const std::vector<std::string> long_block = {"1", "12", "N", "A", std::string(70, '9')};
    const std::string two_blocks = conference_block(long_block) + conference_block(long_block);
    const struct {
        const char* name;
        std::string input;
        rlim_t limit;  // above the old file, below what the last dialogue makes of it
        std::string left;
    } cases[] = {
        {"a new file", create_input(long_answers) + "3\n", kOld.size() + 20, kOld},
        {"an appended block", add_input(long_block) + "3\n", kOld.size() + 20, kOld},
        {"a script's third block",
         add_input(long_block) + add_input(long_block) + add_input(long_block) + "3\n",
         kOld.size() + two_blocks.size() + 20, kOld + two_blocks},
    };
    ASSERT_GT(new_file(long_answers).size(), kOld.size() + 20);
    ASSERT_GT(conference_block(long_block).size(), 20U);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kOld}});
        ProgramRun run;
        {
            const FileSizeLimit limited(c.limit);
            run = run_without_terminal(c.input, dir.path());
        }
        EXPECT_EQ(run.signal, 0);
        EXPECT_NE(run.exit_status, 0);
        EXPECT_EQ(run.errors,
                  message("writing KOVA.CFG failed: File too large; KOVA.CFG is as it was"));
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", c.left}}));
    }
}

}  // namespace
