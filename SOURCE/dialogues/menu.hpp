// The program's top level: the framed title, the three-entry menu and its dispatch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SOURCE/run/run.hpp"

namespace zuzidez {

// The menu's reading of a typed line, by atoi's rules (leading white space, a sign,
// digits); a number beyond 16 bits is held at the nearest limit, never wrapped round
// to a valid choice.
std::int16_t choice_of(std::string_view line);

// The menu screen as each pass of the menu loop draws it: the framed title, the three
// entries, the prompt.
void draw_menu(Run& run);

// The farewell: writes its line and returns 0; the menu loop ends the program.
int exit(console::Console& console);

// Runs the menu until choice 3 or the end of input; returns the exit status: 1 when a
// dialogue failed or did not finish, so KOVA.CFG may not say what was meant.
int menu_loop(Run& run);

}  // namespace zuzidez
