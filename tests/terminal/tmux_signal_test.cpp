// Signals at a real terminal (tmux at 80x25, an interactive bash with job control):
// the handlers stay right across stops, and a new size interrupts a wait for the lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tmux_session.hpp"

namespace {

const std::vector<std::string> kConference = {"1", "12", "N", "A", "1"};
const std::string kOld =
    new_file(numbered("old ", kNewFileAnswerCount)) + conference_block(kConference);
const std::string kWaitingNotice =
    "Waiting for KOVA.CFG: another program is writing it (Ctrl-C stops the wait)";

bool write_to_the_terminal_of(int pid, const std::string& bytes) {
    const int fd = open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_WRONLY | O_NOCTTY);
    if (fd < 0) return false;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return written;
}

int row_with(const VtermScreen& s, const std::string& text, int rows = 25) {
    for (int row = 0; row < rows; ++row) {
        if (s.row_text(row).find(text) != std::string::npos) return row;
    }
    return -1;
}

// Ctrl-Z: the shell's word of the stop stands in the terminal's own colours, as the
// stop handler leaves it; then fg, and the question is drawn again.
void stop_and_continue(TmuxSession& tmux, const std::string& question) {
    tmux.key("C-z");
    int stopped_row = -1;
    ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& s) {
        stopped_row = row_with(s, "Stopped");
        return stopped_row >= 0;
    })) << tmux.screen_text();
    const auto s = tmux.snapshot();
    EXPECT_EQ(s->cell(0, stopped_row).foreground.kind, ShownColour::Kind::default_colour);
    EXPECT_EQ(s->cell(0, stopped_row).background.kind, ShownColour::Kind::default_colour);
    tmux.type("fg");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for([&](const VtermScreen& shown) {
        return shown.row_text(0) == question && row_with(shown, "Stopped") < 0;
    })) << tmux.screen_text();
}

struct Dialogue {
    const char* choice;
    std::string first_question;
};

struct Ending {
    const char* name;
    int signal;
    int status;  // as the shell tells it
};

std::vector<Ending> endings() {
    std::vector<Ending> list;
    const std::vector<std::pair<const char*, int>> ending_signals = {
        {"SIGINT", SIGINT},   {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},   {"SIGQUIT", SIGQUIT},
        {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM}, {"SIGVTALRM", SIGVTALRM},
        {"SIGPROF", SIGPROF}, {"SIGXCPU", SIGXCPU}, {"SIGIO", SIGIO},     {"SIGPWR", SIGPWR},
        {"SIGTRAP", SIGTRAP}, {"SIGSYS", SIGSYS},   {"SIGABRT", SIGABRT}, {"SIGRTMIN", SIGRTMIN},
    };
    for (const auto& [name, number] : ending_signals)
        list.push_back({name, number, 128 + number});
    list.push_back({"SIGSEGV", SIGSEGV, kSanitized ? 1 : 128 + SIGSEGV});
    return list;
}

// Two stops inside a dialogue, then a signal that ends it: KOVA.CFG as it was, the
// shell's modes back, the program dead of the signal.
void stop_twice_then_end(const Dialogue& dialogue, const Ending& ending) {
    const auto shell = interactive_shell();
    ASSERT_TRUE(shell);
    TmuxSession& tmux = *shell;
    make_files(tmux.directory(), {{"KOVA.CFG", kOld}});
    tmux.type("ulimit -c 0; stty -g > .before; clear; " + program());
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type(dialogue.choice);
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_row(0, dialogue.first_question));
    for (int stop = 0; stop < 2; ++stop)
        stop_and_continue(tmux, dialogue.first_question);
    const int pid = tmux.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, ending.signal), 0);
    // Typed once the program is gone, so the shell and not the program reads it.
    ASSERT_TRUE(eventually([&] { return kill(pid, 0) != 0; }));
    tmux.type("echo $? > .status; stty -g > .after");
    tmux.key("Enter");
    EXPECT_EQ(tmux.exit_status(), ending.status);
    const std::string before = read_bytes(tmux.directory() + "/.before");
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(eventually([&] { return !read_bytes(tmux.directory() + "/.after").empty(); }));
    EXPECT_EQ(read_bytes(tmux.directory() + "/.after"), before);
    EXPECT_EQ(files_in(tmux.directory()), (Files{{"KOVA.CFG", kOld}}))
        << "the shell's own files left out";
}

TEST(SignalsInTmux, AfterTwoStopsEachEndingSignalLeavesTheFileAndTheModesAsTheyWere) {
    const Dialogue dialogues[] = {
        {"1", "What Is The System For KOVA <e.g. WILDCAT3>?"},
        {"2", "Enter your conference number      ?"},
    };
    for (const Dialogue& dialogue : dialogues) {
        for (const Ending& ending : endings()) {
            SCOPED_TRACE(std::string("choice ") + dialogue.choice + ", " + ending.name);
            stop_twice_then_end(dialogue, ending);
        }
    }
}

// A new size while another program holds the lock on KOVA.CFG: the wait is interrupted,
// not restarted, and the notice drawn again on the terminal's new screen.
TEST(SignalsInTmux, AResizeWhileWaitingForTheLockRepaintsTheNotice) {
    TmuxSession tmux(program(), terminal_environment());
    make_files(tmux.directory(), {{"KOVA.CFG", kOld}});
    const int held = open((tmux.directory() + "/KOVA.CFG").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_TRUE(tmux.wait_for(menu_shown));
    tmux.type("2");
    tmux.key("Enter");
    for (const std::string& a : kConference) {
        tmux.type(a);
        tmux.key("Enter");
    }
    ASSERT_TRUE(tmux.wait_for_row(21, kWaitingNotice)) << tmux.screen_text();
    // Something else writes to the terminal; the program cannot know, but a new size has
    // it draw the whole screen again.
    ASSERT_TRUE(write_to_the_terminal_of(tmux.program_pid(), "\x1b[18;1HSCRIBBLE"));
    ASSERT_TRUE(tmux.wait_for_row(17, "SCRIBBLE"));
    // The smaller screen shows the notice's row, and nothing else; the cursor after the
    // notice takes the columns shown to the screen's last 60.
    tmux.resize(60, 15);
    EXPECT_TRUE(tmux.wait_for([](const VtermScreen& s) {
        for (int row = 0; row < 14; ++row) {
            if (!s.row_text(row).empty()) return false;
        }
        // What fits of it, its trailing blank dropped as row_text drops it.
        std::string shown = kWaitingNotice.substr(20, 60);
        while (shown.back() == ' ')
            shown.pop_back();
        return s.row_text(14) == shown;
    })) << tmux.screen_text();
    tmux.resize(80, 25);
    EXPECT_TRUE(tmux.wait_for_row(21, kWaitingNotice)) << tmux.screen_text();
    close(held);
    ASSERT_TRUE(tmux.wait_for(menu_shown)) << tmux.screen_text();
    tmux.type("3");
    tmux.key("Enter");
    EXPECT_EQ(tmux.exit_status(), 0);
    EXPECT_EQ(read_bytes(tmux.directory() + "/KOVA.CFG"), kOld + conference_block(kConference));
}

}  // namespace
