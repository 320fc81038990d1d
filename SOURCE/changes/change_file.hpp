// The changes by name, made on KOVA.CFG in the current directory: the file read whole,
// the changes made on its bytes, and the result put in its place by the writer's one
// way for a new file (beside it, or in place where it has a second name; the old one
// KOVA.BAK), in one step. --list and --get read it and write nothing. Each says what
// went wrong on `errors`, one line a failure, and gives the exit status: 0, or 1.
#pragma once

#include <cstdio>

#include "change_list.hpp"

namespace zuzidez {

// The list's changes in one replacement, or its restore.
int change_configuration(const ChangeList& list, std::FILE* errors);
// KOVA.BAK put back as KOVA.CFG, the file it replaces becoming KOVA.BAK: a second
// restore undoes the first.
int restore_backup(std::FILE* errors);
int list_configuration(std::FILE* out, std::FILE* errors);
int print_entry(const EntryName& entry, std::FILE* out, std::FILE* errors);

}  // namespace zuzidez
