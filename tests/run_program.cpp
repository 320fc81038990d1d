/*
 * Forks the program into a session of its own with pipes as its standard input and output, feeds
 * it the whole input, drains its output and only then collects how it ended.
 */
#include "run_program.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

ProgramRun run_without_terminal(const std::string& input, const std::string& directory) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal from here on
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[1]);
        close(from_child[0]);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execl(ZUZIDEZ_BINARY, "zuzidez", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_child[0]);
    // While the parent held this copy of the write end, the read loop below would never see end of
    // file.
    close(from_child[1]);
    std::signal(SIGPIPE, SIG_IGN);
    // Input is small enough for the pipe's buffer, so writing it all first cannot block.
    for (std::size_t at = 0; at < input.size();) {
        const ssize_t n = write(to_child[1], input.data() + at, input.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    // Gives the program end of file after the last answer, so one that reads on stops waiting and
    // the read loop can finish.
    close(to_child[1]);
    ProgramRun run;
    char buffer[4096];
    for (ssize_t n; (n = read(from_child[0], buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}
