/* The least work that appends the same conference blocks to KOVA.CFG as an unattended
 * run does: for each, open for appending, one write, close; at the end the file and its
 * directory synced once, as the program syncs a script's run. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char kBlock[] =
    "\r\nCONF      = 1\r\n  HUBNUM  = 12\r\n  PRIVATE = N\r\n  TAG     = A\r\n  NEXTMSG = 1\r\n";

static int sync_path(const char* path, int flags) {
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) return 1;
    const int failed = fsync(fd) != 0;
    close(fd);
    return failed;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const long count = atol(argv[1]);
    const char* path = argv[2];
    const size_t length = strlen(kBlock);
    for (long n = 0; n < count; ++n) {
        const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0 || write(fd, kBlock, length) != (ssize_t)length) return 1;
        close(fd);
    }
    return sync_path(path, O_WRONLY) || sync_path(".", O_RDONLY | O_DIRECTORY);
}
