// Whether what a terminal emulator shows is the screen model, cell by cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/painter/terminal_profile.hpp"
#include "console/screen/screen.hpp"
#include "vterm_screen.hpp"

// The first place where the emulator does not show the model, described; empty where
// it shows it all. Compares the rows from `top` and the columns from `left` that fit in
// `columns` by `rows`, and the cursor.
std::string difference(const VtermScreen& vt, const console::Screen& screen,
                       console::Colours colours, int columns = 80, int rows = 25, int top = 0,
                       int left = 0);

// Where the CSI sequence starting at `at` (ESC [ and its digits and semicolons) has its
// final byte; bytes.size() when it is cut short.
std::size_t csi_final(std::string_view bytes, std::size_t at);

// An erase of the display, a line or cells in bytes fed to the emulator, with the pen in
// force as it came.
struct ErasePen {
    std::size_t at;   // where its ESC stands
    std::size_t end;  // one past its final byte
    ShownPen pen;
};
// Feeds `bytes` to `vt`, stopping before each erase to read the pen.
std::vector<ErasePen> feed_reading_pens_at_erases(VtermScreen& vt, std::string_view bytes);
