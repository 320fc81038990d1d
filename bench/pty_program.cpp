/*
 * Runs a program on a pseudo-terminal and tells from the kernel's counters under /proc when it has
 * taken the keys typed and waits for more. The typing calls count the bytes sent and note the
 * context switches so far; settle() then collects output until the bytes read, the bytes written
 * and the current system call agree with those counts. The first settle() has to come before any
 * typing, because it takes everything read until then as the base of later sums.
 */
#include "pty_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common.hpp"

namespace bench {
namespace {

// Limits settle() as a whole, but in time_to_bytes() each single wait for more output, which may
// therefore take longer in total.
constexpr int kSettleSeconds = 20;

bool is_a_wait(long call) {
    for (long wait : {long{SYS_ppoll}, long{SYS_poll}, long{SYS_pselect6}, long{SYS_select},
                      long{SYS_epoll_wait}, long{SYS_epoll_pwait}, long{SYS_read}}) {
        if (call == wait) return true;
    }
    return false;
}

std::string proc_file(pid_t pid, const char* name) {
    return read_file("/proc/" + std::to_string(pid) + "/" + name);
}

// The number after `key` in a /proc file of "key: value" lines.
unsigned long long field(const std::string& text, const std::string& key, int base = 10) {
    // The first match counts: "voluntary_ctxt_switches:" is also the tail of
    // "nonvoluntary_ctxt_switches:", which the kernel prints on a later line.
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return 0;
    return std::strtoull(text.c_str() + at + key.size(), nullptr, base);
}

}  // namespace

struct PtyProgram::Counters {
    unsigned long long read = 0;
    unsigned long long written = 0;
    unsigned long long switches = 0;
    bool signal_pending = false;
    bool waiting = false;
};

PtyProgram::PtyProgram(const std::vector<std::string>& argv, const std::string& directory,
                       std::string written_file)
    : written_file_(written_file.empty() ? std::string() : directory + "/" + written_file) {
    winsize size{25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        // LC_ALL and LC_CTYPE take precedence over LANG, so if inherited they could replace the
        // UTF-8 locale just set.
        for (const char* name : {"LC_ALL", "LC_CTYPE", "COLORTERM", "NO_COLOR"})
            unsetenv(name);
        if (chdir(directory.c_str()) != 0) _exit(126);
        exec_or_exit(argv);
    }
    if (pid_ < 0) {
        broken("no pseudo-terminal");
        return;
    }
    // Lets drain() stop when nothing is left to read, and write_keys() wait in poll instead of
    // blocking on a full input queue.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
    // ended() reaps the child if it can; after that its number may belong to another process and
    // must not be killed.
    if (pid_ > 0 && !ended()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool PtyProgram::read_counters(Counters& c) const {
    const std::string io = proc_file(pid_, "io");
    const std::string status = proc_file(pid_, "status");
    const std::string call = proc_file(pid_, "syscall");
    if (io.empty() || status.empty() || call.empty()) return false;
    c.read = field(io, "rchar:");
    c.written = field(io, "wchar:");
    c.switches = field(status, "voluntary_ctxt_switches:");
    // A signal pending for the thread or for the whole process means the program is about to wake,
    // although it still looks asleep.
    c.signal_pending = field(status, "SigPnd:", 16) != 0 || field(status, "ShdPnd:", 16) != 0;
    // The file starts with a call number while the program is blocked in a system call; for a
    // running program it holds the word "running" instead.
    c.waiting = std::isdigit(static_cast<unsigned char>(call[0])) &&
                is_a_wait(std::strtol(call.c_str(), nullptr, 10));
    return true;
}

// The file's bytes, and those of the new file the program writes beside it before that
// takes the file's name.
std::size_t PtyProgram::file_bytes() const {
    if (written_file_.empty()) return 0;
    const std::filesystem::path file(written_file_);
    const std::string beside = file.filename().string() + ".zuzidez-";
    std::size_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name != file.filename().string() && !name.starts_with(beside)) continue;
        struct stat st {};
        if (stat(entry.path().c_str(), &st) == 0) bytes += static_cast<std::size_t>(st.st_size);
    }
    return bytes;
}

void PtyProgram::drain(std::string& into) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        into.append(buffer, static_cast<std::size_t>(n));
        received_ += static_cast<std::size_t>(n);
        received_newlines_ += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
    }
}

void PtyProgram::mark_switches() {
    Counters c;
    if (read_counters(c)) switches_at_type_ = c.switches;
}

void PtyProgram::type(std::string_view keys) {
    // The mark is taken before the keys go out, or the switch they cause could already be in it
    // and settle() would wait for another.
    mark_switches();
    write_keys(keys);
}

void PtyProgram::type_beginning_dialogue(std::string_view keys) {
    struct stat st {};
    if (!written_file_.empty() && stat(written_file_.c_str(), &st) == 0)
        read_base_ += static_cast<unsigned long long>(st.st_size);
    type(keys);
}

void PtyProgram::type_ending_dialogue(std::string_view keys) {
    reads_file_whole_ = !written_file_.empty();
    type(keys);
}

void PtyProgram::write_keys(std::string_view keys) {
    typed_ += keys.size();
    while (!keys.empty()) {
        const ssize_t n = write(master_, keys.data(), keys.size());
        if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) {
            broken("the terminal took no keys");
            return;
        }
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtyProgram::signal(int sig) {
    // Without a new mark the program would still look settled from the burst before.
    mark_switches();
    kill(pid_, sig);
}

// Whether everything the program wrote to the terminal has come: what it wrote, less the
// file's bytes and what it wrote to itself (a signal handler's wake-up pipe, read back as
// bytes beyond the keys typed), is what the terminal got, each LF having gained a CR.
bool PtyProgram::all_arrived(const Counters& c, unsigned long long read_base) const {
    const unsigned long long to_itself =
        waited_once_ && c.read > read_base + typed_ ? c.read - read_base - typed_ : 0;
    // For example, 100 bytes received with 4 LFs among them were 96 written; a file of 50 bytes
    // and 1 byte to itself make 147, which the count of written bytes must equal.
    return received_ - received_newlines_ + file_bytes() + to_itself == c.written;
}

std::optional<std::string> PtyProgram::settle() {
    std::string got;
    const Clock::time_point start = Clock::now();
    while (milliseconds_since(start) < kSettleSeconds * 1000.0) {
        drain(got);
        if (ended()) {
            // What the program wrote last is still on its way through the terminal.
            for (pollfd p{master_, POLLIN, 0}; poll(&p, 1, 100) > 0 && (p.revents & POLLIN);)
                drain(got);
            return got;
        }
        // The file as it stands once the dialogue has written it is the whole file read.
        struct stat file {};
        const unsigned long long read_base =
            read_base_ + (reads_file_whole_ && stat(written_file_.c_str(), &file) == 0
                              ? static_cast<unsigned long long>(file.st_size)
                              : 0);
        Counters c;
        if (read_counters(c) && c.waiting && !c.signal_pending &&
            (waited_once_ ? c.read >= read_base + typed_ && c.switches > switches_at_type_
                          : received_ > 0) &&
            all_arrived(c, read_base)) {
            // The /proc files are read one after another, not at one instant, so a second reading
            // with the same counts is needed to show that the program did not move in between.
            Counters again;
            drain(got);
            if (read_counters(again) && again.waiting && again.read == c.read &&
                again.written == c.written && all_arrived(again, read_base)) {
                // The first time, the base is whatever the program read while starting. Later it
                // grows only by the file's bytes, so that bytes the program sent to itself stay
                // visible as a surplus in all_arrived().
                read_base_ = waited_once_ ? read_base : c.read;
                reads_file_whole_ = false;
                waited_once_ = true;
                return got;
            }
        }
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, 1);
    }
    return std::nullopt;
}

double PtyProgram::time_to_bytes(std::string_view keys, std::size_t bytes) {
    std::string got;
    const std::size_t from = received_;
    // Reading /proc comes before the clock starts, so that it is not timed.
    mark_switches();
    const Clock::time_point start = Clock::now();
    write_keys(keys);
    while (received_ - from < bytes) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, kSettleSeconds * 1000) <= 0) return -1;
        drain(got);
    }
    return microseconds_since(start);
}

bool PtyProgram::ended() {
    if (reaped_) return true;
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

int PtyProgram::exit_status() {
    return ended() ? status_ : -1;
}

}  // namespace bench
