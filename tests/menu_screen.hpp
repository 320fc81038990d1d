// The menu's screen as the program draws it, for tests of the painter.
#pragma once

#include "SOURCE/menu.hpp"
#include "console/console.hpp"
#include "console/screen.hpp"

inline console::Screen menu_screen() {
    console::start_unseen();
    zuzidez::draw_menu();
    return console::screen();
}
