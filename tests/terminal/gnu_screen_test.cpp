// The program inside GNU screen, which erases in the outer terminal's own background
// whatever colour is set: screen runs on a pty of the test's own, and what it sends to
// that terminal is read back through libvterm. Skipped where screen is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/tmux_session.hpp"
#include "tests/support/vterm_screen.hpp"

namespace {

bool screen_installed() {
    return std::system("command -v screen > /dev/null 2>&1") == 0;
}

class InGnuScreen {
  public:
    InGnuScreen() : vt_(80, 25) {
        char pattern[] = "/tmp/zuzidez-screen-XXXXXX";
        directory_ = mkdtemp(pattern);
        // A directory of its own for screen's sockets: root's and a user's alike.
        sockets_ = directory_ + "/.screen";
        std::filesystem::create_directory(sockets_);
        std::filesystem::permissions(sockets_, std::filesystem::perms::owner_all);
        name_ = "zuzidez-" + std::to_string(getpid());
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&pty_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(directory_.c_str()) != 0) _exit(127);
            const std::string path = std::string("PATH=") +
                                     (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
            const std::string home = "HOME=" + directory_;
            const std::string screendir = "SCREENDIR=" + sockets_;
            const std::string program = program_path();
            const char* env[] = {path.c_str(),          home.c_str(),   screendir.c_str(),
                                 "TERM=xterm-256color", "LANG=C.UTF-8", nullptr};
            execle("/bin/sh", "sh", "-c", "exec screen -S \"$0\" -q \"$1\"", name_.c_str(),
                   program.c_str(), nullptr, env);
            _exit(127);
        }
    }
    ~InGnuScreen() {
        // The session may have ended already; whatever screen says, the pty is closed below.
        [[maybe_unused]] const int quit = std::system(
            ("SCREENDIR='" + sockets_ + "' screen -S " + name_ + " -X quit > /dev/null 2>&1")
                .c_str());
        read_for(std::chrono::milliseconds(200));
        if (pid_ > 0) {
            kill(pid_, SIGHUP);  // our own child, should screen outlive the quit
            waitpid(pid_, nullptr, 0);
        }
        if (pty_ >= 0) close(pty_);
        std::error_code error;
        std::filesystem::remove_all(directory_, error);
    }
    InGnuScreen(const InGnuScreen&) = delete;
    InGnuScreen& operator=(const InGnuScreen&) = delete;

    bool started() const { return pid_ > 0 && pty_ >= 0; }
    void type(const std::string& keys) {
        ASSERT_EQ(write(pty_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Reads what screen sends until `ready` holds and nothing more comes for a while.
    bool wait_for(const std::function<bool(const VtermScreen&)>& ready) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const bool more = read_for(std::chrono::milliseconds(300));
            if (!more && ready(vt_)) return true;
        }
        return false;
    }
    const VtermScreen& shown() const { return vt_; }

  private:
    bool read_for(std::chrono::milliseconds quiet) {
        bool any = false;
        pollfd p{pty_, POLLIN, 0};
        while (poll(&p, 1, static_cast<int>(quiet.count())) > 0) {
            char buffer[4096];
            const ssize_t n = read(pty_, buffer, sizeof buffer);
            if (n <= 0) break;
            vt_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            any = true;
        }
        return any;
    }

    std::string directory_;
    std::string sockets_;
    std::string name_;
    int pty_ = -1;
    pid_t pid_ = -1;
    VtermScreen vt_;
};

// No cell shows the outer terminal's own background, as erased cells would: the menu is
// black throughout, a question black around its blue row.
TEST(InGnuScreen, NoCellShowsTheTerminalsOwnBackground) {
    if (!screen_installed()) GTEST_SKIP() << "GNU screen is not installed";
    InGnuScreen screen;
    ASSERT_TRUE(screen.started());
    struct Step {
        const char* name;
        std::string keys;
        std::function<bool(const VtermScreen&)> shown;
        int black_cells;
    };
    const Step steps[] = {
        {"the menu", "", menu_shown, 2000},
        {"the first question", "1\r",
         [](const VtermScreen& s) {
             return s.row_text(0) == "What Is The System For KOVA <e.g. WILDCAT3>?";
         },
         2000 - 45},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.keys.empty()) screen.type(step.keys);
        ASSERT_TRUE(screen.wait_for(step.shown)) << screen.shown().row_text(0);
        int black = 0;
        int terminals_own = 0;
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                const ShownColour background = screen.shown().cell(column, row).background;
                if (background.kind == ShownColour::Kind::default_colour) ++terminals_own;
                if (background.kind == ShownColour::Kind::indexed && background.index == 0) ++black;
            }
        }
        EXPECT_EQ(terminals_own, 0);
        EXPECT_EQ(black, step.black_cells);
    }
}

}  // namespace
