/* The least work a script's batch of add dialogues needs, done as the program does it:
 * the file opened once and locked once for the whole batch; for each block a check that
 * the name still names the locked file (another program may have put a new file in its
 * place) and one write of the block; at the end the file and its directory synced once,
 * the directory because the file is new. Only the calls, nothing of reading answers. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static const char kBlock[] =
    "\r\nCONF      = 1\r\n  HUBNUM  = 12\r\n  PRIVATE = N\r\n  TAG     = A\r\n  NEXTMSG = 1\r\n";

static int names_the_held_file(const char* path, const struct stat* held) {
    struct stat named;
    return stat(path, &named) == 0 && named.st_dev == held->st_dev && named.st_ino == held->st_ino;
}

static int sync_directory(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    struct stat held;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0 || fstat(fd, &held) != 0 || flock(fd, LOCK_EX) != 0) return 1;
    for (long n = 0; n < count; ++n) {
        if (!names_the_held_file(path, &held)) return 1;
        if (write(fd, kBlock, length) != (ssize_t)length) return 1;
    }
    const int failed = fsync(fd) != 0;
    return close(fd) != 0 || failed || sync_directory(".");
}
