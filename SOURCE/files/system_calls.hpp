// Every system call that touches KOVA.CFG, KOVA.BAK or the program's own files beside
// them goes through this one table, so that a test can fail any of them, or end the
// process there, in the program's own process, and record what the file system was
// asked to do. The table is the process's, as errno is: it is read by the signal
// handlers too, and holds no state of a run. A test swaps entries and puts them back.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace zuzidez::sys {

struct Calls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    ssize_t (*write)(int fd, const void* bytes, std::size_t size);
    // Bytes from one file's offset to another's, copied by the kernel (or shared, where
    // the file system can): the offsets of both descriptors move, as read and write
    // would move them.
    ssize_t (*copy_file_range)(int from, int to, std::size_t size);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*fstat)(int fd, struct stat* status);
    int (*stat)(const char* path, struct stat* status);
    int (*lstat)(const char* path, struct stat* status);
    ssize_t (*readlink)(const char* path, char* buffer, std::size_t size);
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    // A rename that takes the name only where none exists: EEXIST where one does.
    int (*rename_noreplace)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*flock)(int fd, int operation);
    int (*fcntl)(int fd, int command, int argument);
    ssize_t (*getrandom)(void* buffer, std::size_t size, unsigned flags);
    // A file's first `size` bytes mapped to be read, or MAP_FAILED with errno set; and
    // the mapping let go.
    void* (*map)(int fd, std::size_t size);
    int (*unmap)(void* address, std::size_t size);
    DIR* (*opendir)(const char* path);
    dirent* (*readdir)(DIR* directory);
    int (*closedir)(DIR* directory);
};

// The calls as the C library makes them.
const Calls& real_calls();
// The table every caller goes through: the real calls unless a test changed it.
Calls& calls();

}  // namespace zuzidez::sys
