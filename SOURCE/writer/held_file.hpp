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
#include "console/input/line_reader.hpp"

namespace zuzidez {

// `from` copied to `to`, and where it ends there: a batch's keys and answers are a few
// bytes each, copied in two fixed-size moves rather than a call.
[[gnu::always_inline]] inline char* copy_short(char* to, std::string_view from) {
    const std::size_t n = from.size();
    const char* s = from.data();
    if (n < 4) {
        // 1 to 3 bytes in three moves that overlap as they must.
        if (n > 0) {
            to[0] = s[0];
            to[n / 2] = s[n / 2];
            to[n - 1] = s[n - 1];
        }
    } else if (n <= 8) {
        std::memcpy(to, s, 4);
        std::memcpy(to + n - 4, s + n - 4, 4);
    } else if (n <= 16) {
        std::memcpy(to, s, 8);
        std::memcpy(to + n - 8, s + n - 8, 8);
    } else {
        std::memcpy(to, s, n);
    }
    return to + n;
}

// `key` and `text` as one line ended CR LF, at `to`; where the line ends there. An
// answer holds no line end, so nothing is searched.
[[gnu::always_inline]] inline char* put_line(char* to, std::string_view key,
                                             std::string_view text) {
    char* at = copy_short(copy_short(to, key), text);
    at[0] = '\r';
    at[1] = '\n';
    return at + 2;
}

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
    // Inline wherever it is called: a batch's keys are constants, and so their copies.
    [[gnu::always_inline]] void append_line(std::string_view key, std::string_view text) {
        wrote_up_to(put_line(room_for(key.size() + text.size() + 2), key, text));
    }
    // Room for `most` more bytes, to be written at the pointer given, and how far they
    // came: a script's block goes in by plain stores, its size checked once.
    char* room_for(std::size_t most) {
        if (capacity_ - size_ < most) grow(most);
        return bytes_.get() + size_;
    }
    void wrote_up_to(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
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
    // A script's next block the quick way, while the run still holds KOVA.CFG locked from
    // its block before (no wait for input since) and the name still names that file:
    // one stat to tell, the block written into the buffer, then one write at the file's
    // end, and nothing opened, locked or made for the dialogue. A cooperating program
    // cannot have changed the file meanwhile: it waits for the lock.
    bool takes_next_block();
    // Where the block's bytes go: in order, by plain stores, ended by end_block().
    class Block {
      public:
        [[gnu::always_inline]] void write_entry(std::string_view key, std::string_view answer) {
            at_ = put_line(at_, key, answer);
        }

      private:
        friend class HeldFile;
        explicit Block(char* at) : at_(at) {}
        char* at_;
    };
    // Room for a block of `entries` lines, their keys no longer than this, their answers
    // no longer than a script's line is kept.
    static constexpr std::size_t kLongestKey = 64;
    Block begin_block(std::size_t entries) {
        return Block(unsent_.room_for(entries * (kLongestKey + console::kLineBound + 2)));
    }
    void end_block(const Block& block) { unsent_.wrote_up_to(block.at_); }

    // Whether the lock is still held: a wait for input in the middle of the block lets it
    // go, and the block is then committed the careful way (ConfigFile::Resumed).
    bool still_locked() const { return locked_; }
    // The block in one write; a write cut short is cut back to the length the stat
    // found, so the block is in the file whole or not at all.
    std::optional<Failure> append_block();
    // A block not appended.
    void drop_block() { unsent_.clear(); }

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
    off_t length_ = 0;  // as the quick way's stat found it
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
