// What a signal that ends the program in the middle of a dialogue must undo, so that
// KOVA.CFG keeps the whole configuration it held: the names the dialogue made beside it
// are removed, and a line on standard error says so. Read by the signal handler alone,
// which may call only what is safe there.
#pragma once

#include <string_view>

namespace zuzidez::undo {

// Each thing a dialogue makes has its own slot, so each is forgotten on its own.
enum class Slot { new_file, backup };

// At an ending, `path` is removed if it still names the file open as `fd`: nothing
// another program made is touched.
void remove_at_ending(Slot slot, std::string_view path, int fd);
void forget(Slot slot);
// What an ending says on standard error, after the program's name, while a dialogue
// runs; `text` must outlive the program. Nothing between dialogues.
void say_at_ending(std::string_view text);
void say_nothing_at_ending();

// Installs the ending signals' handlers, also where there is no terminal, and has them
// undo what is recorded before the process dies.
void install();

// For the handlers; async-signal-safe.
void run_at_ending();

}  // namespace zuzidez::undo
