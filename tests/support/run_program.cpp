/*
 * Starts the built program or a shell command in a child process with its own session, and turns
 * how it ended into a ProgramRun. One path feeds all input and collects output at once through
 * pipes under a deadline; another keeps the program running while the test sends text and looks
 * into /proc to see what it waits for. Runs without privileges under root use a copy of the
 * program placed where the other user can execute it. Children leave by exec or _exit, with 125,
 * 126 and 127 for failed privilege dropping, chdir and exec.
 */
#include "run_program.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr uid_t kUnprivileged = 65534;

// Only root can change to another user; any other user runs the program as itself.
bool dropping_privileges() {
    return geteuid() == 0;
}

void drop_privileges() {
    if (!dropping_privileges()) return;
    // The order matters: once setuid has given up root, the groups can no longer be changed. Any
    // failure ends the child, so the program is not run with root's rights by mistake.
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0)
        _exit(125);
}

// Returns the exit status, or -1 if the fork failed or the program died of a signal. A failed exec
// gives 127, so 0 means that the program really ran and succeeded.
int run_dropping_privileges(const std::string& program, const char* argument) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            dup2(null, fd);
        drop_privileges();
        execl(program.c_str(), "zuzidez", argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// User 65534 may not enter the directories above the build (a home of mode 0700, a
// checkout made by mktemp -d): it runs a copy of the program kept where it may, in the
// first temporary directory whose file system lets it execute programs.
class UnprivilegedCopy {
  public:
    // Stops at the first place that works. If none does, program() is empty and failure() says
    // why.
    UnprivilegedCopy() {
        std::vector<std::string> places;
        if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) places.push_back(tmpdir);
        for (const char* place : {"/tmp", "/var/tmp", "/dev/shm"})
            places.emplace_back(place);
        for (const std::string& place : places) {
            if (try_place(place)) return;
        }
        failure_ = "user 65534 cannot run a copy of " ZUZIDEZ_BINARY
                   " made in $TMPDIR, /tmp, /var/tmp or /dev/shm";
    }
    ~UnprivilegedCopy() { remove(); }
    UnprivilegedCopy(const UnprivilegedCopy&) = delete;
    UnprivilegedCopy& operator=(const UnprivilegedCopy&) = delete;

    const std::string& program() const { return program_; }
    const std::string& failure() const { return failure_; }

  private:
    bool try_place(const std::string& place) {
        std::string pattern = place + "/zuzidez-program-XXXXXX";
        // mkdtemp replaces the X's in the string itself, so `pattern` holds the real path
        // afterwards.
        if (mkdtemp(pattern.data()) == nullptr) return false;
        directory_ = pattern;
        program_ = directory_ + "/zuzidez";
        std::error_code error;
        std::filesystem::copy_file(ZUZIDEZ_BINARY, program_, error);
        // mkdtemp makes the directory with mode 0700, which would shut the other user out. A trial
        // run is the real test: a file system mounted noexec or a closed parent directory shows
        // only when that user executes the file.
        if (!error && chmod(directory_.c_str(), 0755) == 0 && chmod(program_.c_str(), 0755) == 0 &&
            run_dropping_privileges(program_, "--version") == 0)
            return true;
        // Also clears both paths, which is how a failure at the last place leaves program() empty.
        remove();
        return false;
    }

    void remove() {
        std::error_code ignored;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
        directory_.clear();
        program_.clear();
    }

    std::string directory_;
    std::string program_;
    std::string failure_;
};

// Made once, before the first unprivileged run, and removed when the tests end; never in
// a child, which execs or exits without running destructors.
const UnprivilegedCopy& unprivileged_copy() {
    static const UnprivilegedCopy copy;
    return copy;
}

}  // namespace

ProgramRun run_without_terminal(const std::string& input, const std::string& directory,
                                bool unprivileged, const std::vector<std::string>& arguments) {
    std::string program = ZUZIDEZ_BINARY;
    // Done in the parent, before the fork, so that the copy belongs to the test process and serves
    // later runs as well.
    if (unprivileged && dropping_privileges()) {
        program = unprivileged_copy().program();
        if (program.empty()) {
            ProgramRun not_run;
            not_run.errors = unprivileged_copy().failure();
            return not_run;
        }
    }
    int to_child[2];
    int from_child[2];
    int errors_from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0 || pipe(errors_from_child) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal from here on
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        dup2(errors_from_child[1], 2);
        // If the child kept the writing end of its own input, it would never see that input end.
        for (int fd : {to_child[1], from_child[0], errors_from_child[0]})
            close(fd);
        // Comes before chdir, so the directory too is entered with the lesser rights.
        if (unprivileged) drop_privileges();
        if (chdir(directory.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>("zuzidez")};
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held the writing ends of the output pipes, its reads would never reach the
    // end of file.
    for (int fd : {to_child[0], from_child[1], errors_from_child[1]})
        close(fd);
    // A program may exit without reading all its input. Writing to it would then kill the test
    // process; with the signal ignored, write returns an error instead. The setting stays for the
    // whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // A blocking write of a long input could wait on a child that is itself stuck on a full output
    // pipe. Non-blocking, it takes what fits and the loop goes back to reading.
    fcntl(to_child[1], F_SETFL, O_NONBLOCK);
    ProgramRun run;
    std::size_t written = 0;
    pollfd fds[3] = {
        {from_child[0], POLLIN, 0}, {errors_from_child[0], POLLIN, 0}, {to_child[1], POLLOUT, 0}};
    if (input.empty()) {
        close(to_child[1]);
        // poll skips entries with a negative descriptor, so -1 marks a stream as finished here and
        // below.
        fds[2].fd = -1;
    }
    std::string* sinks[2] = {&run.output, &run.errors};
    // A program that hangs is killed, so its test fails instead of waiting for ever.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool killed = false;
    // Runs until both outputs are closed, not until the input is all sent; input left over is
    // dropped.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Clamped at 0 because a negative timeout makes poll wait without limit.
        const int ready = poll(fds, 3, static_cast<int>(std::max<long>(left.count(), 0)));
        // The second timeout. After the kill the pipes get five more seconds to drain, but a
        // process the program started may still hold them open, so the loop gives up then.
        if (ready == 0 && killed) break;
        if (ready == 0) {
            kill(pid, SIGKILL);
            killed = true;
            deadline += std::chrono::seconds(5);
        }
        if (ready < 0) break;
        for (int k = 0; k < 2; ++k) {
            // Any event leads to a read, since a closed pipe may report only a hang-up; read then
            // returns 0 and the stream is finished.
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[k].fd);
                fds[k].fd = -1;
            } else {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // Closing after the last byte gives the program its end of input.
            if (n < 0 || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

// Captures nothing: the command inherits the test's streams, so `output` and `errors` stay empty.
// There is no time limit either.
ProgramRun run_shell(const std::string& command, const std::string& directory) {
    ProgramRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (chdir(directory.c_str()) != 0) _exit(126);
        setenv("ZUZIDEZ", ZUZIDEZ_BINARY, 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

TemporaryDirectory::TemporaryDirectory() {
    // An array, not a pointer to a literal, because mkdtemp writes the name into it.
    char pattern[] = "/tmp/zuzidez-test-XXXXXX";
    path_ = mkdtemp(pattern);
    chmod(path_.c_str(), 0777);  // an unprivileged run may write in it too
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // A test may have taken away its own rights to the directory; without them the removal could
    // not list or empty it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// A file without a name, gone when its last descriptor closes. Unlike a pipe it does not fill up,
// so the program can write while nobody reads, and the output is read after it ends.
int anonymous_file() {
    return open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

std::string contents(int fd) {
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        // The child's writes moved the position shared with this descriptor, so reading goes by
        // explicit offsets from 0.
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

}  // namespace

StartedProgram::StartedProgram(const std::string& directory, Streams streams)
    : output_(anonymous_file()), errors_(anonymous_file()) {
    int input[2];
    // With O_CLOEXEC the originals vanish at exec while the copies made by dup2 stay. The program
    // thus holds no writing end of its own input, and end_input() can bring it to the end.
    if (pipe2(input, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        setsid();
        dup2(streams.input >= 0 ? streams.input : input[0], 0);
        dup2(output_, 1);
        dup2(errors_, 2);
        // Closed after the dup2 calls, so the program starts with the descriptor missing rather
        // than with the test's own.
        if (streams.close_input) close(0);
        if (streams.close_output) close(1);
        if (streams.close_errors) close(2);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execl(ZUZIDEZ_BINARY, "zuzidez", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    input_ = input[1];
    std::signal(SIGPIPE, SIG_IGN);
}

StartedProgram::~StartedProgram() {
    // Once wait() has collected the child, its number may belong to another process and must not
    // be signalled.
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_, errors_}) {
        if (fd >= 0) close(fd);
    }
}

void StartedProgram::send(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = write(input_, text.data() + at, text.size() - at);
        // Stops quietly when the program no longer reads; SIGPIPE is ignored since the
        // constructor.
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

void StartedProgram::end_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

bool StartedProgram::has_exited() const {
    siginfo_t info{};
    // WNOWAIT leaves the ended child to be collected by wait() later. With WNOHANG a running child
    // also returns 0 but leaves si_pid at 0, hence the zeroed `info` and the comparison.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
}

// Whether /proc/locks lists the program: waiting for a lock (after "->"), or holding one.
bool StartedProgram::listed_in_locks(bool waiting) const {
    std::ifstream locks("/proc/locks");
    // Appended, not `" " + ...`: g++ 12 warns falsely (-Wrestrict) on that at -O2.
    std::string pid = " ";
    pid += std::to_string(pid_);
    pid += ' ';
    for (std::string line; std::getline(locks, line);) {
        if ((line.find("->") != std::string::npos) == waiting &&
            line.find(pid) != std::string::npos)
            return true;
    }
    return false;
}

bool StartedProgram::waits_for_input() const {
    // The system call it is in, and its first argument: a read of descriptor 0, or a wait
    // for it.
    std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
    // A program that is not blocked has no call number here, and an unreadable file leaves both
    // strings empty; either way the answer is false.
    std::string number;
    std::string descriptor;
    call >> number >> descriptor;
    // A standard input left non-blocking is waited for in poll.
    if (number == std::to_string(SYS_poll) || number == std::to_string(SYS_ppoll)) return true;
    return number == std::to_string(SYS_read) && descriptor == "0x0";
}

ProgramRun StartedProgram::wait(std::chrono::milliseconds timeout) {
    // Comes first, so a program still asking for answers meets the end of its input instead of
    // waiting out the timeout.
    end_input();
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // waitpid has no timeout of its own, so it is asked every 10 ms until the deadline. After a
    // kill the blocking call collects the child, and `signal` shows SIGKILL.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Set as soon as the child is collected, so that the destructor leaves its number alone.
    waited_ = true;
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.output = contents(output_);
    run.errors = contents(errors_);
    return run;
}
