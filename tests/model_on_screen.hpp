// Whether what a terminal emulator shows is the screen model, cell by cell.
#pragma once

#include <string>

#include "console/screen.hpp"
#include "console/terminal_profile.hpp"
#include "vterm_screen.hpp"

// The first place where the emulator does not show the model, described; empty where
// it shows it all. Compares the rows from `top` that fit in `columns` by `rows`, and
// the cursor.
std::string difference(const VtermScreen& vt, const console::Screen& screen,
                       console::Colours colours, int columns = 80, int rows = 25, int top = 0);
