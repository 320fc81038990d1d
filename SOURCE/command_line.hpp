// The program's arguments, read as getopt_long reads them: --help and --version answer
// and end the run, -C DIR enters DIR, --check [FILE] checks a KOVA.CFG and ends it; any
// other option, or an operand, is refused before anything is drawn.
#pragma once

#include <optional>

#include "SOURCE/changes/change_list.hpp"
#include "SOURCE/run/script_answers.hpp"

namespace zuzidez {

// The exit status for a command line the program cannot take.
constexpr int kUsageError = 2;

// For --help or --version: prints the answer and gives the exit status (1 if it could
// not be written). Otherwise enters each -C DIR, or gives kUsageError with a message
// when one cannot be entered; then for --check: the checker's findings and status. For
// a command line it cannot take: a message and the hint to --help on standard error,
// and kUsageError. Otherwise nothing, and the menu runs in the directory entered,
// taking a script's lines as `script_answers` is set.
// Changes by name are read into `changes`, to be made once the run can undo what it
// leaves half made: the menu runs where they are empty.
std::optional<int> answer_command_line(int argc, char** argv, ScriptAnswers& script_answers,
                                       ChangeList& changes);

}  // namespace zuzidez
