#include "command_line.hpp"
#include "menu.hpp"

// The command line is settled before the console is first touched, so a refused one
// draws nothing and opens no file.
int main(int argc, char** argv) {
    if (const auto status = zuzidez::answer_command_line(argc, argv)) return *status;
    return zuzidez::menu_loop();
}
