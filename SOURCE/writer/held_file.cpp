#include "held_file.hpp"

#include <sys/file.h>

#include <algorithm>

#include "SOURCE/files/file_io.hpp"

namespace zuzidez {

void Unsent::grow(std::size_t more) {
    const std::size_t capacity = std::max<std::size_t>(256, 2 * (size_ + more));
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

HeldFile::~HeldFile() {
    close_descriptor(fd_);
}

void HeldFile::sync_what_is_kept() {
    if (!unsynced_ || fd_ < 0) return;
    unsynced_ = false;
    if (!sync_descriptor(fd_) && error_ == 0) error_ = errno;
}

// A descriptor kept before, of another file, is brought to disk and closed; one of the
// same file is synced by the sync through `fd`.
void HeldFile::keep(int fd, dev_t device, ino_t inode) {
    if (fd_ >= 0 && fd_ != fd) {
        if (device_ != device || inode_ != inode) sync_what_is_kept();
        close_descriptor(fd_);
    }
    fd_ = fd;
    device_ = device;
    inode_ = inode;
    locked_ = true;  // a dialogue's descriptor holds its lock
    unsynced_ = true;
}

void HeldFile::let_others_write() {
    if (!locked_) return;
    locked_ = false;
    if (sys::calls().flock(fd_, LOCK_UN) == 0) return;
    // Still locked, the program would wait for itself: what the descriptor wrote is
    // brought to disk now, and closing it lets the lock go.
    sync_what_is_kept();
    close_descriptor(fd_);
}

bool HeldFile::takes_next_block() {
    if (!locked_) return false;
    struct stat status;  // NOLINT: filled by the call, its members read only after it
    if (sys::calls().stat(kConfigFileName, &status) != 0 || status.st_dev != device_ ||
        status.st_ino != inode_)
        return false;
    length_ = status.st_size;
    unsent_.clear();
    return true;
}

std::optional<Failure> HeldFile::append_block() {
    const std::string_view block = unsent_.bytes();
    // Nearly always the whole block in the one write; what a signal or a full disk cuts
    // short goes on, or is cut back, below.
    const ssize_t first = sys::calls().write(fd_, block.data(), block.size());
    std::size_t sent = first > 0 ? static_cast<std::size_t>(first) : 0;
    const bool refused = first < 0 && errno != EINTR;
    if (refused || (sent < block.size() && !write_all(fd_, block, sent))) {
        Failure failure{Failure::What::write_failed, errno};
        if (sent > 0 && retried([&] { return sys::calls().ftruncate(fd_, length_); }) != 0)
            failure.undo_error = errno;
        unsent_.clear();
        let_others_write();  // as a failed commit leaves it: the next block looks afresh
        return failure;
    }
    unsent_.clear();
    unsynced_ = true;
    return std::nullopt;
}

std::optional<Failure> HeldFile::sync() {
    if (fd_ >= 0) sync_what_is_kept();
    close_descriptor(fd_);
    locked_ = false;
    const int error = error_;
    error_ = 0;
    if (error == 0) return std::nullopt;
    return Failure{Failure::What::sync_at_exit, error};
}

}  // namespace zuzidez
