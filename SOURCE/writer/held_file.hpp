// What a script's dialogues keep between them: the buffer a dialogue writes into before
// its bytes go to the file, and the descriptor of the file the last block was appended
// to, kept locked from one dialogue to the next while the input is at hand, and brought
// to disk whenever the input pauses and at the end of the run.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "SOURCE/files/file_names.hpp"
#include "SOURCE/messages/messages.hpp"

namespace zuzidez {

// What a dialogue writes before it goes to the file: grown once, then reused for every
// dialogue of the run, and appended to by plain copies.
class Unsent {
  public:
    void append(std::string_view bytes) {
        if (bytes.empty()) return;
        if (capacity_ - size_ < bytes.size()) grow(bytes.size());
        std::memcpy(bytes_.get() + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    void clear() { size_ = 0; }
    std::string_view bytes() const { return {bytes_.get(), size_}; }

  private:
    void grow(std::size_t more);

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class HeldFile {
  public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Before the program waits for more input: another program waiting for the file
    // gets it.
    void let_others_write();
    // Whether a block appended is not yet on disk.
    bool unsynced() const { return unsynced_; }
    // Brings it there now: where the input pauses, so that no block waits unsynced for
    // the next line of a script fed slowly. A failure is kept for the end of the run.
    void sync_what_is_kept();
    // Brings to disk what is not there yet, at the end of the run. Nothing when there was
    // nothing to do or all went to disk; else the first failure, at a pause or now.
    std::optional<Failure> sync();
    // Called before a commit waits while another program writes KOVA.CFG, and again
    // after each signal that interrupts the wait, so a notice can be shown and repainted.
    void when_waiting(std::function<void()> notice) { waiting_ = std::move(notice); }

  private:
    friend class ConfigFile;
    // The file as a commit of this run left it, whole and on disk: found so again, it has
    // no torn tail to look for.
    void left_whole(const struct stat& status) { left_whole_ = status; }
    bool as_left(const struct stat& status) const { return unchanged(status, left_whole_); }

    // `fd` now holds a block not yet on disk, and the lock.
    void keep(int fd, dev_t device, ino_t inode);

    // KOVA.BAK keeps the file as the run found it: once the run has kept one there, a
    // later new file that replaces the run's own leaves KOVA.BAK alone.
    void wrote_whole(const struct stat& status) {
        own_device_ = status.st_dev;
        own_inode_ = status.st_ino;
        wrote_whole_ = true;
    }
    bool is_own_file(const struct stat& status) const {
        return wrote_whole_ && status.st_dev == own_device_ && status.st_ino == own_inode_;
    }
    void kept_backup() { backup_kept_ = true; }
    bool backup_kept() const { return backup_kept_; }

    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool locked_ = false;
    bool unsynced_ = false;
    int error_ = 0;  // the first sync that failed
    struct stat left_whole_ {};
    // The file whose every byte this run wrote, the last it named KOVA.CFG.
    bool wrote_whole_ = false;
    dev_t own_device_ = 0;
    ino_t own_inode_ = 0;
    bool backup_kept_ = false;
    std::function<void()> waiting_;
    // What a dialogue writes, held until it goes to the file: one buffer for the run, so
    // a batch of dialogues allocates none of its own.
    Unsent unsent_;
};

}  // namespace zuzidez
