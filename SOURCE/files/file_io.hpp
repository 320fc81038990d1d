// The few ways the writer moves bytes and brings them to disk, each through the table
// of system calls and each retried where a signal interrupted it.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>

#include "system_calls.hpp"

namespace zuzidez {

// A call a handled signal may interrupt (the program's handlers do not restart calls,
// so that a wait for input ends and repaints) is made again.
template <typename Call>
auto retried(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// Closes what it holds on every way out of the function that opened it.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

void close_descriptor(int& fd);

// Writes all of `bytes`, counting in `sent` what the file took.
bool write_all(int fd, std::string_view bytes, std::size_t& sent);
// What is left of `from` from its offset, to the end of `to`.
bool copy_bytes(int from, int to);
// `length` bytes of `from` from `offset` on, to the end of `to`, in the kernel where it
// can. A file that ends before them fails with ESTALE: it changed since it was read.
bool copy_range(int from, off_t offset, std::size_t length, int to);
// Brings a descriptor's bytes to disk. A FIFO or a device takes bytes but cannot be
// synced: EINVAL says there is nothing to sync, EROFS that the bytes went to a device
// that keeps none.
bool sync_descriptor(int fd);
// A name lives in its directory: it is durable only once that is synced too. A directory
// that may be written but not read cannot be opened to be synced; the names in it were
// written all the same, and the file system keeps them in its own time. False, with
// `error` set, when the sync failed.
bool sync_directory(const std::string& directory, int& error);

// A file system that keeps no locks (NFS without its lock daemon, some FUSE ones) is
// written unguarded, as it always was; any other failure to lock is reported.
bool no_locks_here(int error);

}  // namespace zuzidez
