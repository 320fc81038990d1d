/*
 * Fills the table of system calls with the C library's functions. Where a function's own signature
 * does not fit its entry, a small wrapper fixes the extra arguments or gives a variadic call a
 * plain signature. kReal stays constant, while g_calls is a copy that callers reach, and may
 * change, through calls().
 */
#include "system_calls.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

namespace zuzidez::sys {
namespace {

int open_file(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int change_flags(int fd, int command, int argument) {
    return ::fcntl(fd, command, argument);
}

ssize_t random_bytes(void* buffer, std::size_t size, unsigned flags) {
    return ::getrandom(buffer, size, flags);
}

// Null offsets make the kernel read and move the descriptors' own offsets, as the table's entry
// promises.
ssize_t copy_range(int from, int to, std::size_t size) {
    return ::copy_file_range(from, nullptr, to, nullptr, size, 0);
}

// Its pages are read only where they are touched: a change of the new-file section reads
// the file's first lines and its last bytes, however long it is.
void* map_file(int fd, std::size_t size) {
    return ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
}

int rename_without_replacing(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

constexpr Calls kReal = {
    .open = open_file,
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .copy_file_range = copy_range,
    .lseek = ::lseek,
    .fsync = ::fsync,
    .ftruncate = ::ftruncate,
    .fstat = ::fstat,
    .stat = ::stat,
    .lstat = ::lstat,
    .readlink = ::readlink,
    .link = ::link,
    .rename = ::rename,
    .rename_noreplace = rename_without_replacing,
    .unlink = ::unlink,
    .fchown = ::fchown,
    .fchmod = ::fchmod,
    .flock = ::flock,
    .fcntl = change_flags,
    .getrandom = random_bytes,
    .map = map_file,
    .unmap = ::munmap,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
};

// Copied from a constant, so it is filled before any constructor of a global object runs.
Calls g_calls = kReal;

}  // namespace

const Calls& real_calls() {
    return kReal;
}

Calls& calls() {
    return g_calls;
}

}  // namespace zuzidez::sys
