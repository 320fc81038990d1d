// Runs the built program as an unattended script would: no controlling terminal, the
// answers on a pipe, standard output and standard error captured.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_support.hpp"

struct ProgramRun {
    std::string output;
    std::string errors;
    int exit_status = -1;  // -1 unless it exited normally
    int signal = 0;
};

// With `unprivileged`, runs as user and group 65534, whom file permissions stop (root
// writes to read-only files).
ProgramRun run_without_terminal(const std::string& input, const std::string& directory,
                                bool unprivileged = false,
                                const std::vector<std::string>& arguments = {});

// Runs a shell command line in `directory` with no controlling terminal; "$ZUZIDEZ" in
// it is the program.
ProgramRun run_shell(const std::string& command, const std::string& directory);

// A fresh directory of the test's own, removed again with the object.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The program started without a terminal and left running, its answers sent as the test
// goes on: for what happens while it waits for input or for a lock.
struct ProgramStreams {
    int input = -1;  // standard input; a pipe that send() writes when -1
    bool close_input = false;
    bool close_output = false;
    bool close_errors = false;
};

class StartedProgram {
  public:
    using Streams = ProgramStreams;
    explicit StartedProgram(const std::string& directory, Streams streams = {});
    ~StartedProgram();  // kills it if it still runs
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }
    void send(const std::string& text);
    void end_input();
    bool has_exited() const;
    // Whether it waits for a lock another process holds.
    bool waits_for_a_lock() const { return listed_in_locks(true); }
    // Whether it holds a lock: inside a dialogue on KOVA.CFG.
    bool holds_a_lock() const { return listed_in_locks(false); }
    // Whether it waits in a read of its standard input: all it was sent is taken.
    bool waits_for_input() const;
    // Ends its input and waits for it to end, killing it after `timeout`.
    ProgramRun wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  private:
    bool listed_in_locks(bool waiting) const;

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool waited_ = false;
};
