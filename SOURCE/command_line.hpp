// The two arguments the program answers; it ignores every other.
#pragma once

#include <optional>

namespace zuzidez {

// For --help or --version: prints the answer and gives the exit status. Otherwise
// nothing, and the menu runs.
std::optional<int> answer_command_line(int argc, char** argv);

}  // namespace zuzidez
