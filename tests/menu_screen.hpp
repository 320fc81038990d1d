// The menu's screen drawn straight onto a screen model, as the program's menu draws it
// through the console: for tests and benchmarks of the painter.
#pragma once

#include <string>

#include "console/screen.hpp"

inline void draw_menu_screen(console::Screen& s) {
    s.clear();
    s.set_foreground(15);
    // Appended: g++ 12 warns falsely (-Wrestrict, at -O3) of "text" + std::string here.
    s.write(std::string(1, '\xDA').append(37, '\xC4').append("\xBF\r\n\xB3"));
    s.set_foreground(14);
    s.write("  ZUZIDEZ  V1.0");
    s.set_foreground(15);
    s.write(std::string(22, ' ') + "\xB3\r\n\xC0" + std::string(37, '\xC4') + "\xD9\r\n");
    s.write_unattributed("\r\n\r\n\r\n\n");
    s.set_foreground(12);
    s.write("                1. Create Actual KOVA.CFG File\r\n");
    s.set_foreground(9);
    s.write("                2. Add A Conference To KOVA.CFG\r\n");
    s.set_foreground(12);
    s.write("                3. Exit To Your Environment\r\n");
    s.move_cursor(1, 20);
    s.write_unattributed("ENTER A NUMBER ->");
}
