#include "command_line.hpp"
#include "menu.hpp"

// The program asks for everything it needs; of its arguments only --help, --version and
// --check are answered, and without --check any other is ignored.
int main(int argc, char** argv) {
    if (const auto status = zuzidez::answer_command_line(argc, argv)) return *status;
    return zuzidez::menu_loop();
}
