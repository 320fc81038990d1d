// At a terminal (tmux at 80x25): the old KOVA.CFG kept through Ctrl-C, every failure's
// message on the menu and again below the farewell, a full disk in the middle of an
// entry, and a second copy that waits for the first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tmux_session.hpp"

namespace {

using Answers = std::vector<std::string>;

const Answers kConference = {"1", "12", "N", "A", "1"};
const std::string kBlock = conference_block(kConference);
const std::string kOld = new_file(numbered("old ", kNewFileAnswerCount)) + kBlock;
const std::string kConferencePrompt = "Enter your conference number      ?";
const std::string kFirstPrompt = "What Is The System For KOVA <e.g. WILDCAT3>?";
const std::string kNoSpace =
    "Writing KOVA.CFG failed: No space left on device; KOVA.CFG is as it was";
const std::string kNoSpaceBelowFarewell =
    "zuzidez: writing KOVA.CFG failed: No space left on device; KOVA.CFG is as it was";

// Ctrl-C goes to the whole foreground group: the pane's shell stays to tell the status.
const std::string kKeepsShellOnCtrlC = "trap true INT; ";

// Root passes every permission, so it hands the run to user 65534; anyone else is stopped
// by the modes of their own files as that user is, and runs the program as themselves.
std::string as_a_user_whom_permissions_stop() {
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// One thing the operator does, and what the screen shows once the program has taken it.
struct Step {
    std::string typed;          // typed, then Enter
    const char* key = nullptr;  // or a key such as C-c instead
    std::string shows = {};     // the text of a row, trailing blanks left out
    int row = -1;               // that row (from 0), or any row when -1
};

struct TerminalCase {
    const char* name;
    int disk_pages;  // a tmpfs of that many pages, or 0 for the ordinary disk
    Files before;
    std::vector<Step> steps;
    Files after;
    int exit_status;
    std::vector<std::string> below_farewell;  // standard error, once the terminal is left
    bool unprivileged = false;                // run as a user whom permissions stop: 65534 for root
    std::function<void(const std::string& directory)> prepare = {};  // modes, beyond the files
};

bool shows_row(const VtermScreen& s, const std::string& text) {
    for (int row = 0; row < 25; ++row) {
        if (s.row_text(row) == text) return true;
    }
    return false;
}

void take_step(TmuxSession& tmux, const Step& step) {
    if (step.key != nullptr) {
        tmux.key(step.key);
    } else {
        tmux.type(step.typed);
        tmux.key("Enter");
    }
    if (step.shows.empty() && step.row < 0) return;
    ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& s) {
        return step.row >= 0 ? s.row_text(step.row) == step.shows : shows_row(s, step.shows);
    })) << "waiting for \""
        << step.shows << "\"";
}

// A directory a case made unwritable is the session's own: its owner must be able to
// empty it again, root or not.
struct WritableAgain {
    std::string directory;
    ~WritableAgain() { chmod(directory.c_str(), 0700); }
};

void run_at_terminal(const TerminalCase& c) {
    SCOPED_TRACE(c.name);
    // The program starts once the files are made, in a directory of its own below the
    // session's: what a case does to it (a small disk mounted there, modes that stop its
    // owner) leaves the shell free to write its own files beside it.
    TmuxSession tmux(kKeepsShellOnCtrlC +
                         "while [ ! -e .go ]; do sleep 0.05; done; (cd work && exec " +
                         (c.unprivileged ? as_a_user_whom_permissions_stop() : "") + program() +
                         "); s=$?; echo done; (exit $s)",
                     terminal_environment());
    const std::string directory = tmux.directory() + "/work";
    std::filesystem::create_directory(directory);
    const WritableAgain writable_again{directory};  // before the session removes it
    std::unique_ptr<SmallDisk> disk;
    if (c.disk_pages > 0) {
        disk = std::make_unique<SmallDisk>(directory, c.disk_pages * 4096);
        if (!disk->refusal().empty()) {
            std::printf("skipped \"%s\": %s\n", c.name, disk->refusal().c_str());
            return;
        }
    }
    make_files(directory, c.before);
    if (c.unprivileged) {  // the directories of a session are its maker's own
        chmod(tmux.directory().c_str(), 0755);
        chmod(directory.c_str(), 0777);
    }
    if (c.prepare) c.prepare(directory);
    write_bytes(tmux.directory() + "/.go", "");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    for (const Step& step : c.steps)
        ASSERT_NO_FATAL_FAILURE(take_step(tmux, step));
    EXPECT_EQ(tmux.exit_status(), c.exit_status);
    ASSERT_TRUE(tmux.wait_for([](const VtermScreen& s) { return shows_row(s, "done"); }));
    std::vector<std::string> below = c.below_farewell;
    below.push_back("done");
    if (c.exit_status < 128) {
        EXPECT_EQ(rows_below_farewell(*tmux.snapshot()), below);
    } else {
        for (const std::string& line : c.below_farewell)
            EXPECT_TRUE(shows_row(*tmux.snapshot(), line)) << line;
    }
    EXPECT_EQ(files_in(directory), c.after);
}

TEST(FileSafetyInTmux, EachCaseLeavesTheDirectoryAsItShould) {
    const std::string nearly_full = blocks_of_length(2 * 4096 - 12);
    const std::string long_answer(2000, 'w');
    const Answers answers = numbered("new ", kNewFileAnswerCount);
    std::vector<Step> whole_dialogue = {{"1", nullptr, kFirstPrompt, 0}};
    for (const std::string& a : answers)
        whole_dialogue.push_back({a});
    whole_dialogue.back().shows = kPrompt;
    whole_dialogue.back().row = 19;
    whole_dialogue.push_back({"3"});
    const std::vector<std::string> first_screen = {
        kFirstPrompt,
        "What the is drive & path of the work packet?",
        "What the is drive & path of QWK packet     ?",
        "What is the drive & path of REP packet     ?",
        "What is the drive, path, & file name of log?",
    };
    const TerminalCase cases[] = {
        {"entry 1 over a file with conference blocks: an older KOVA.BAK replaced",
         0,
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
         whole_dialogue,
         {{"KOVA.CFG", new_file(answers)}, {"KOVA.BAK", kOld}},
         0,
         {}},
        {"entry 1 through a symbolic link: it stays one, KOVA.BAK is a file beside it",
         0,
         {{"KOVA.CFG", symlink_to("real.cfg")}, {"real.cfg", kOld}},
         whole_dialogue,
         {{"KOVA.CFG", symlink_to("real.cfg")},
          {"real.cfg", new_file(answers)},
          {"KOVA.BAK", kOld}},
         0,
         {}},
        {"a read-only KOVA.CFG, run as a user its mode stops: nothing asked, no KOVA.BAK",
         0,
         {{"KOVA.CFG", kOld}},
         {{"1", nullptr, "Cannot write KOVA.CFG: Permission denied", 21}, {"3"}},
         {{"KOVA.CFG", kOld}},
         1,
         {"zuzidez: cannot write KOVA.CFG: Permission denied"},
         true,
         [](const std::string& d) { chmod((d + "/KOVA.CFG").c_str(), 0444); }},
        {"a directory that may not be written, run as a user its mode stops: KOVA.CFG untouched",
         0,
         {{"KOVA.CFG", kOld}},
         {{"1", nullptr, "Cannot write KOVA.CFG: Permission denied", 21}, {"3"}},
         {{"KOVA.CFG", kOld}},
         1,
         {"zuzidez: cannot write KOVA.CFG: Permission denied"},
         true,
         [](const std::string& d) {
             chmod((d + "/KOVA.CFG").c_str(), 0666);
             chmod(d.c_str(), 0555);
         }},
        {"Ctrl-C at entry 1's first question: KOVA.CFG and KOVA.BAK as they were",
         0,
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
         {{"1", nullptr, first_screen[0], 0}, {"", "C-c"}},
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
         130,
         {"zuzidez: the new-file dialogue did not finish; KOVA.CFG is as it was"}},
        {"a directory: 1, 0, 3, and the message stands below the farewell",
         0,
         {{"KOVA.CFG", kDirectoryEntry}},
         {{"1", nullptr, "Cannot write KOVA.CFG: Is a directory", 21},
          {"0", nullptr, "", 21},
          {"3"}},
         {{"KOVA.CFG", kDirectoryEntry}},
         1,
         {"zuzidez: cannot write KOVA.CFG: Is a directory"}},
        {"KOVA.BAK a directory: nothing asked, KOVA.CFG untouched",
         0,
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", kDirectoryEntry}},
         {{"1", nullptr, "Cannot keep the old KOVA.CFG as KOVA.BAK: Is a directory", 21}, {"3"}},
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", kDirectoryEntry}},
         1,
         {"zuzidez: cannot keep the old KOVA.CFG as KOVA.BAK: Is a directory"}},
        {"a FIFO without a reader: both entries refused at once, both messages kept",
         0,
         {{"KOVA.CFG", kFifoEntry}},
         {{"2", nullptr, "Cannot write KOVA.CFG: No such device or address", 21},
          {"4", nullptr, "", 21},
          {"1", nullptr, "Cannot write KOVA.CFG: No such device or address", 21},
          {"3"}},
         {{"KOVA.CFG", kFifoEntry}},
         1,
         {"zuzidez: cannot write KOVA.CFG: No such device or address",
          "zuzidez: cannot write KOVA.CFG: No such device or address"}},
        {"a full disk for entry 2's block: KOVA.CFG as it was",
         2,
         {{"KOVA.CFG", nearly_full}},
         {{"2", nullptr, kConferencePrompt, 0},
          {"12345"},
          {"12"},
          {"N"},
          {"A"},
          {"1", nullptr, kNoSpace, 21},
          {"3"}},
         {{"KOVA.CFG", nearly_full}},
         1,
         {kNoSpaceBelowFarewell}},
        {"a full disk in entry 1's fifth answer: nothing asked after it, KOVA.CFG as it was",
         3,
         {{"KOVA.CFG", kBlock}},
         {{"1", nullptr, first_screen[0], 0},
          {long_answer, nullptr, first_screen[1]},
          {long_answer, nullptr, first_screen[2]},
          {long_answer, nullptr, first_screen[3]},
          {long_answer, nullptr, first_screen[4]},
          {long_answer, nullptr, kNoSpace, 21},
          {"3"}},
         {{"KOVA.CFG", kBlock}},
         1,
         {kNoSpaceBelowFarewell}},
    };
    for (const TerminalCase& c : cases)
        run_at_terminal(c);
}

// The conference's answers, then choice 3 at the menu that follows.
void answer_then_exit(TmuxSession& tmux, const Answers& answers) {
    for (const std::string& a : answers) {
        tmux.type(a);
        tmux.key("Enter");
    }
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("3");
    tmux.key("Enter");
    EXPECT_EQ(tmux.exit_status(), 0);
}

// A script run beside an operator's dialogue adds its block at once, for the operator's
// copy holds no lock while they type. Another program that holds the lock when the
// operator's last answer is in makes that copy wait with a notice, until the lock is let
// go or Ctrl-C ends the wait, and with it the dialogue, which leaves the file as it was.
void wait_for_the_lock(bool interrupted) {
    SCOPED_TRACE(interrupted ? "Ctrl-C ends the wait" : "the wait ends with the lock");
    const Answers other = {"2", "22", "Y", "B", "200"};
    TmuxSession tmux(kKeepsShellOnCtrlC + program(), terminal_environment());
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("2");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(0, kConferencePrompt));
    StartedProgram script(tmux.directory());
    script.send(add_input(other) + "3\n");
    const ProgramRun run = script.wait(std::chrono::seconds(10));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    const std::string others_block = conference_block(other);
    // The operator's block waits in a file of the program's own, made where there was no
    // KOVA.CFG: the script's block made one.
    EXPECT_EQ(without_own_files(files_in(tmux.directory())), (Files{{"KOVA.CFG", others_block}}));
    const int held = open((tmux.directory() + "/KOVA.CFG").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    for (const std::string& a : kConference) {
        tmux.type(a);
        tmux.key("Enter");
    }
    ASSERT_TRUE(tmux.wait_for_row(
        21, "Waiting for KOVA.CFG: another program is writing it (Ctrl-C stops the wait)"));
    Files after = {{"KOVA.CFG", others_block}};
    if (interrupted) {
        tmux.key("C-c");
        EXPECT_EQ(tmux.exit_status(), 130);
        close(held);
    } else {
        close(held);
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        // The notice went with the wait: what was written stands in its place.
        EXPECT_EQ(tmux.snapshot()->row_text(21), "Conference 1 added to KOVA.CFG: 2 conferences");
        tmux.type("3");
        tmux.key("Enter");
        EXPECT_EQ(tmux.exit_status(), 0);
        after = {{"KOVA.CFG", others_block + kBlock}};
    }
    EXPECT_EQ(files_in(tmux.directory()), after);
}

// At a terminal a block is on disk before the operator is asked anything again, and
// where it made KOVA.CFG, the name too: traced by strace, from the block's one write to
// the next read of the keys.
void block_on_disk_before_the_next_read(bool file_there) {
    SCOPED_TRACE(file_there ? "appended to KOVA.CFG" : "where there was no KOVA.CFG");
    TmuxSession tmux(
        "ASAN_OPTIONS=detect_leaks=0 strace -qq -y -o .trace -e trace=read,write,fsync,rename,"
        "renameat2 " +
            program(),
        terminal_environment());
    if (file_there) write_bytes(tmux.directory() + "/KOVA.CFG", kOld);
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("2");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(0, kConferencePrompt));
    answer_then_exit(tmux, kConference);
    std::vector<std::string> calls;
    {
        std::ifstream trace(tmux.directory() + "/.trace");
        for (std::string line; std::getline(trace, line);)
            calls.push_back(line);
    }
    const auto find = [&](const std::string& pattern, std::size_t from) {
        const std::regex re(pattern);
        for (std::size_t k = from; k < calls.size(); ++k) {
            if (std::regex_search(calls[k], re)) return k;
        }
        return calls.size();
    };
    // Where there was none, the block is written to a new file that takes the name.
    const std::string file = "\\d+<" + tmux.directory() +
                             (file_there ? "/KOVA\\.CFG>" : "/KOVA\\.CFG\\.zuzidez-\\w{6}>");
    const std::size_t written =
        find("^write\\(" + file + ".*= " + std::to_string(kBlock.size()), 0);
    const std::size_t synced = find("^fsync\\(" + file + "\\)\\s+= 0", written);
    const std::size_t next_read = find("^read\\(0<", written);
    SCOPED_TRACE(read_bytes(tmux.directory() + "/.trace"));
    ASSERT_LT(written, calls.size());
    EXPECT_LT(synced, next_read);
    if (!file_there) {
        const std::size_t named = find("^rename", synced);
        const std::size_t directory =
            find("^fsync\\(\\d+<" + tmux.directory() + ">\\)\\s+= 0", named);
        EXPECT_LT(named, directory);
        EXPECT_LT(directory, next_read);
    }
    EXPECT_LT(next_read, calls.size());
    EXPECT_EQ(find("^write\\(" + file, written + 1), calls.size()) << "the block in more writes";
    EXPECT_EQ(files_in(tmux.directory()), (Files{{"KOVA.CFG", (file_there ? kOld : "") + kBlock}}));
}

TEST(FileSafetyInTmux, AnOperatorsBlockIsOnDiskBeforeTheMenuReadsAgain) {
    if (std::system("strace -qq -o /dev/null true 2>/dev/null") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    for (const bool file_there : {true, false})
        block_on_disk_before_the_next_read(file_there);
}

// An operator's dialogue at the terminal while copies without one work in the same
// directory, in a fixed order: one that only ends, one that makes a whole new file, one
// that adds a block, and one killed inside its own new file, which leaves its files
// behind. The operator's dialogue finishes as if it had been alone, on the file as the
// copies left it: a new file takes the place of that one, which becomes KOVA.BAK; a block
// lands after theirs. The next run clears what the killed copy left.
TEST(FileSafetyInTmux, AnOperatorsDialogueWhileOtherCopiesRun) {
    const Answers others_file = new_file_answers("other ");
    const Answers others_block = {"2", "22", "Y", "B", "200"};
    const Answers operators_file = numbered("operator ", kNewFileAnswerCount);
    const std::string copies_left = new_file(others_file) + conference_block(others_block);
    const struct {
        const char* name;
        std::string choice;
        std::string first_prompt;
        Answers answers;
        std::size_t typed_before;  // answers in before the copies run
        std::string waiting_at;    // the question then on the screen
        std::string written;       // the menu's message row after the dialogue
        Files after;
    } cases[] = {
        {"the operator makes a new file",
         "1",
         kFirstPrompt,
         operators_file,
         4,
         "What is the drive, path, & file name of log?",
         "KOVA.CFG written: a new file; the old one, with its 1 conference, is KOVA.BAK",
         {{"KOVA.CFG", new_file(operators_file)}, {"KOVA.BAK", copies_left}}},
        {"the operator adds a block",
         "2",
         kConferencePrompt,
         kConference,
         2,
         "Allow pvt. messages  Y/N          ?",
         "Conference 1 added to KOVA.CFG: 2 conferences",
         {{"KOVA.CFG", copies_left + kBlock}, {"KOVA.BAK", kOld}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxSession tmux(kKeepsShellOnCtrlC + program(), terminal_environment());
        const std::string directory = tmux.directory();
        ASSERT_TRUE(tmux.wait_for(menu_shown));
        make_files(directory, {{"KOVA.CFG", kOld}});
        ASSERT_NO_FATAL_FAILURE(take_step(tmux, {c.choice, nullptr, c.first_prompt, 0}));
        for (std::size_t k = 0; k < c.typed_before; ++k)
            ASSERT_NO_FATAL_FAILURE(take_step(tmux, {c.answers[k]}));
        ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& s) { return shows_row(s, c.waiting_at); }))
            << tmux.screen_text();
        // The copy that makes a new file moves the old one's conference into KOVA.BAK, and
        // says so: no failure, the run ends as well as the others.
        const struct {
            std::string input;
            std::string errors;
        } copies[] = {
            {"3\n", ""},
            {create_input(others_file) + "3\n",
             "zuzidez: KOVA.CFG written: a new file; the old one, with its 1 conference, is "
             "KOVA.BAK\n"},
            {add_input(others_block) + "3\n", ""},
        };
        for (const auto& copy : copies) {
            const ProgramRun run = run_without_terminal(copy.input, directory);
            EXPECT_EQ(run.exit_status, 0) << copy.input;
            EXPECT_EQ(run.errors, copy.errors) << copy.input;
        }
        {
            StartedProgram killed(directory);
            killed.send(create_input(numbered("killed ", 5)));
            ASSERT_TRUE(eventually([&] { return killed.waits_for_input(); }));
            ASSERT_EQ(kill(killed.pid(), SIGKILL), 0);
            EXPECT_EQ(killed.wait().signal, SIGKILL);
        }
        for (std::size_t k = c.typed_before; k < c.answers.size(); ++k) {
            tmux.type(c.answers[k]);
            tmux.key("Enter");
        }
        ASSERT_TRUE(tmux.wait_for(menu_shown)) << tmux.screen_text();
        // Counted in the file as the copies left it: no failure, only what was written.
        EXPECT_EQ(tmux.snapshot()->row_text(21), c.written);
        tmux.type("3");
        tmux.key("Enter");
        EXPECT_EQ(tmux.exit_status(), 0);
        EXPECT_EQ(rows_below_farewell(*tmux.snapshot()), std::vector<std::string>{});
        const ProgramRun next = run_without_terminal("3\n", directory);
        EXPECT_EQ(next.exit_status, 0);
        EXPECT_EQ(files_in(directory), c.after);
    }
}

TEST(FileSafetyInTmux, ALockedFileIsWaitedForWithANotice) {
    for (const bool interrupted : {true, false})
        wait_for_the_lock(interrupted);
}

}  // namespace
