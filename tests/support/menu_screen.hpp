// The menu's screen as the program draws it, for tests of the painter.
#pragma once

#include "SOURCE/dialogues/menu.hpp"
#include "SOURCE/run/run.hpp"
#include "console/console.hpp"
#include "console/screen/screen.hpp"

inline console::Screen menu_screen() {
    zuzidez::Run run{console::Console::unseen()};
    zuzidez::draw_menu(run);
    return run.console.screen();
}
