#include "file_io.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>

#include "console/process/every_byte.hpp"

namespace zuzidez {

Descriptor::~Descriptor() {
    if (fd_ >= 0) sys::calls().close(fd_);
}

void close_descriptor(int& fd) {
    if (fd >= 0) sys::calls().close(fd);
    fd = -1;
}

// A file's descriptor is never left non-blocking: one that is not ready fails.
bool write_all(int fd, std::string_view bytes, std::size_t& sent) {
    const int error = console::write_every_byte(
        bytes, sent,
        [fd](const char* data, std::size_t size) { return sys::calls().write(fd, data, size); },
        [] { return EAGAIN; });
    if (error != 0) errno = error;
    return error == 0;
}

namespace {

// Where the kernel cannot copy between these two (another file system on an older
// kernel, a file system without it): the bytes go through the program.
// At most `most` bytes; fewer where `from` ends first.
bool copy_through_buffer(int from, int to, std::size_t most = static_cast<std::size_t>(-1)) {
    std::array<char, 65536> buffer;
    while (most > 0) {
        const std::size_t size = std::min(buffer.size(), most);
        const ssize_t n = retried([&] { return sys::calls().read(from, buffer.data(), size); });
        if (n <= 0) return n == 0;
        std::size_t sent = 0;
        if (!write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)), sent))
            return false;
        most -= static_cast<std::size_t>(n);
    }
    return true;
}

bool kernel_cannot_copy(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

}  // namespace

// In the kernel, without the bytes passing through the program: a large file written in
// place costs what its copy on the disk costs.
bool copy_bytes(int from, int to) {
    constexpr std::size_t kLargestCopy = std::size_t{1} << 30;
    for (bool copied_any = false;; copied_any = true) {
        const ssize_t n =
            retried([&] { return sys::calls().copy_file_range(from, to, kLargestCopy); });
        if (n == 0) return true;
        if (n > 0) continue;
        return !copied_any && kernel_cannot_copy(errno) && copy_through_buffer(from, to);
    }
}

bool copy_range(int from, off_t offset, std::size_t length, int to) {
    if (sys::calls().lseek(from, offset, SEEK_SET) != offset) return false;
    for (bool copied_any = false; length > 0; copied_any = true) {
        const ssize_t n = retried([&] { return sys::calls().copy_file_range(from, to, length); });
        if (n > 0) {
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            errno = ESTALE;
            return false;
        }
        if (copied_any || !kernel_cannot_copy(errno)) return false;
        const off_t at = sys::calls().lseek(from, 0, SEEK_CUR);
        if (!copy_through_buffer(from, to, length)) return false;
        if (sys::calls().lseek(from, 0, SEEK_CUR) - at != static_cast<off_t>(length)) {
            errno = ESTALE;
            return false;
        }
        return true;
    }
    return true;
}

bool sync_descriptor(int fd) {
    return retried([&] { return sys::calls().fsync(fd); }) == 0 || errno == EINVAL ||
           errno == EROFS;
}

bool sync_directory(const std::string& directory, int& error) {
    const Descriptor dir(retried([&] {
        return sys::calls().open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    }));
    if (dir.get() < 0) {
        if (errno == EACCES) return true;
        error = errno;
        return false;
    }
    if (sync_descriptor(dir.get())) return true;
    error = errno;
    return false;
}

bool no_locks_here(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

}  // namespace zuzidez
