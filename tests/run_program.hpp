// Runs the built program as an unattended script would: no controlling terminal, the
// answers on a pipe, standard output and standard error captured.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    std::string output;
    std::string errors;
    int exit_status = -1;  // -1 unless it exited normally
    int signal = 0;
    long peak_memory_kib = 0;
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

std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
