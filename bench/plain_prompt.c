/* The least a program can do at a terminal, to time the program against: it reads a line
 * and answers with a prompt of the given length, or, with "key", answers each key it
 * reads by writing it back. Nothing is echoed by the terminal itself. */
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const int keys = argc > 1 && strcmp(argv[1], "key") == 0;
    size_t length = argc > 2 ? (size_t)atoi(argv[2]) : 1;
    static char prompt[4096];
    static char buffer[4096];
    struct termios modes;
    if (length > sizeof prompt) length = sizeof prompt;
    memset(prompt, 'x', length);
    if (tcgetattr(0, &modes) != 0) return 1;
    modes.c_lflag &= ~(tcflag_t)ECHO;
    if (keys) {
        modes.c_lflag &= ~(tcflag_t)ICANON;
        modes.c_iflag &= ~(tcflag_t)ICRNL;
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
    }
    if (tcsetattr(0, TCSANOW, &modes) != 0) return 1;
    if (write(1, ">", 1) != 1) return 1;
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0) return 0;
        if (keys) {
            if (write(1, buffer, (size_t)n) != n) return 1;
        } else if (write(1, prompt, length) != (ssize_t)length) {
            return 1;
        }
    }
}
