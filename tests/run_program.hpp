// Runs the built program as an unattended script would: no controlling terminal, the
// answers on a pipe, standard output captured.
#pragma once

#include <string>

struct ProgramRun {
    std::string output;
    int exit_status = -1;  // -1 unless it exited normally
    int signal = 0;
};

ProgramRun run_without_terminal(const std::string& input, const std::string& directory);
