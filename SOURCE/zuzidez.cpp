#include "menu.hpp"

// Arguments are not used: the program asks for everything it needs.
int main() {
    return zuzidez::menu_loop();
}
