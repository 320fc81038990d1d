/* The least a program linked as this one is holds: it reads its input to the end and
 * ends. The C library's pages it maps come to about a megabyte, shared with every other
 * program and as many as the page cache hands over; the program's own peak is measured
 * beside this one's, so the figure is what the program itself adds. */
#include <unistd.h>

int main(void) {
    char buffer[512];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
