// The program's own files beside KOVA.CFG and KOVA.BAK: a new file being written, the
// old file kept under a second name until it becomes KOVA.BAK. Each is locked by the
// run that made it for as long as that run may want it, so that one no run holds is a
// killed run's leftover, which the next run removes.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "undo_at_ending.hpp"

namespace zuzidez {

// What the program's own files are named after, with six letters or digits of their
// own: KOVA.CFG.zuzidez-XXXXXX, KOVA.BAK.zuzidez-XXXXXX.
inline constexpr std::string_view kOwnFileInfix = ".zuzidez-";

bool is_own_name(std::string_view name, std::string_view base);

// A new file of the program's own named after `base` in `directory`, open for reading
// and writing and locked; -1 with errno set when none could be made. Where the file
// system keeps no locks the file is made all the same: no run removes it there.
int create_own_file(const std::string& directory, const std::string& base, mode_t mode,
                    std::string& path);

// A second name of `target`, of the program's own, named after `base` in ".". The
// caller holds `target`'s lock, which keeps other runs from taking the name for a
// leftover.
bool link_own_name(const std::string& target, const std::string& base, std::string& path);

// Removes `path` if it still names the file open as `named_fd`, and forgets it for the
// ending signals; `fd` is closed unless it is `named_fd`. An ending signal never sees
// it half done.
void remove_own_file(undo::Slot slot, const std::string& path, int& fd, int named_fd);

// Removes what killed runs left beside KOVA.CFG and KOVA.BAK: the program's own regular
// files that no running copy holds. What those runs renamed is brought to disk before.
void remove_leftovers();

}  // namespace zuzidez
