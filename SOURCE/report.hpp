// Failures the operator must hear of: shown on the next menu screen, written to
// standard error (where that is the terminal, once the program has left it), and
// remembered for the exit status.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zuzidez {

// "Cannot write KOVA.CFG: ", "Writing KOVA.CFG failed: " and the like, with the reason.
void report(const std::string& message);
std::string system_reason(int error);
// Bytes as a message shows them, a file's name or its contents alike: printable ASCII
// as it is, every other byte as \xHH, so nothing reaches the operator's terminal as a
// control sequence. KOVA.CFG stays KOVA.CFG.
std::string quoted_for_the_terminal(std::string_view bytes);
// Standard input could not be read: reported the first time only, however often the
// program meets the ended input afterwards.
void report_input_failure(int error);

// What the next menu screen shows below its prompt row; taken once.
std::string take_menu_message();
// The messages standard error could not take while the screen was painted on the same
// terminal, in order: written now, below the farewell, once the terminal is left.
void write_messages_held_for_the_screen();
bool anything_reported();

// For running the program again inside another (its fuzz test): forgets what was
// reported, and sends standard error's messages to `errors` instead.
void clear_reports(std::FILE* errors = stderr);

}  // namespace zuzidez
