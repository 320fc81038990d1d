// The arguments the program answers: --help, --version and --check [FILE]; without
// --check it ignores every other.
#pragma once

#include <optional>

namespace zuzidez {

// For --help or --version: prints the answer and gives the exit status; for --check,
// checks the file and gives its status, 2 for a wrong argument beside it. Otherwise
// nothing, and the menu runs.
std::optional<int> answer_command_line(int argc, char** argv);

}  // namespace zuzidez
