// Failures the operator must hear of: shown on the next menu screen, written to
// standard error where that is not the terminal, and remembered for the exit status.
#pragma once

#include <cstdio>
#include <string>

namespace zuzidez {

// "Cannot write KOVA.CFG: ", "Writing KOVA.CFG failed: " and the like, with the reason.
void report(const std::string& message);
std::string system_reason(int error);

// What the next menu screen shows below its prompt row; taken once.
std::string take_menu_message();
// A message the menu showed last would be lost with the farewell screen: written again
// to standard error once the terminal is left.
void repeat_last_message_after_the_screen();
bool anything_reported();

// For running the program again inside another (its fuzz test): forgets what was
// reported, and sends standard error's messages to `errors` instead.
void clear_reports(std::FILE* errors = stderr);

}  // namespace zuzidez
