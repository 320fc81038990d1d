// KOVA.CFG on disk, written by one dialogue at a time and always whole: a new file is
// written beside the old one and takes its name in one step, the old kept as KOVA.BAK;
// a conference block is appended in one write once its last answer is in. A dialogue
// that does not finish leaves the file as it was.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "messages.hpp"

namespace zuzidez {

inline constexpr const char* kConfigFileName = "KOVA.CFG";
inline constexpr const char* kBackupFileName = "KOVA.BAK";
// What the program's own files beside KOVA.CFG and KOVA.BAK are named after, with six
// letters or digits of their own: a new file being written, a backup being made.
inline constexpr std::string_view kOwnFileInfix = ".zuzidez-";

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

// The descriptor of the file a script's dialogues appended to last, kept open for the one
// sync at the end of the run. It stays locked from one dialogue to the next, so the next
// finds it ready without opening it again, until the program has to wait for its input.
class HeldFile {
  public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Before the program waits for more input, so another program waiting for the file
    // gets it.
    void let_others_write();
    // Brings to disk what the dialogues committed without syncing, through the
    // descriptor that wrote it. Nothing when there was nothing to do or all went to disk.
    std::optional<Failure> sync();
    // Called before a commit waits while another program writes KOVA.CFG, and again
    // after each signal that interrupts the wait, so a notice can be shown and repainted.
    void when_waiting(std::function<void()> notice) { waiting_ = std::move(notice); }

  private:
    friend class ConfigFile;
    void keep(int fd, dev_t device, ino_t inode);

    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool locked_ = false;
    int error_ = 0;  // from a file synced earlier, when another took its name meanwhile
    std::function<void()> waiting_;
    // What a dialogue writes, held until it goes to the file: one buffer for the run, so
    // a batch of dialogues allocates none of its own.
    Unsent unsent_;
};

class ConfigFile {
  public:
    enum class Mode {
        replace,  // a whole new file, which takes KOVA.CFG's place once it is finished
        append,   // a block for the file's end; what is there stays untouched
    };
    // KOVA.CFG is locked only to be written, at the commit, and the commit waits while
    // another program writes it, telling `held` so. A block goes on with the file `held`
    // keeps from the dialogue before, and leaves its own there.
    ConfigFile(Mode mode, HeldFile& held);
    // What was not committed is abandoned.
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Opens KOVA.CFG without waiting for a reader or a device, and makes ready what its
    // mode needs beside it. Nothing is written once it was refused.
    std::optional<Failure> open();
    // Whether a write failed: nothing more is written.
    bool failed() const { return error_ != 0; }
    // The first failure met, as the call that met it gave it back.
    std::optional<Failure> failure() const;

    // Takes text as a text stream does, each LF becoming CR LF.
    void write(std::string_view text);
    // One entry: its key text and an answer field, a line ended by its LF.
    void write_entry(std::string_view key, std::string_view line);
    // A new file beside KOVA.CFG gets what is written as it is typed; a block or a file
    // written in place is held until commit.
    std::optional<Failure> flush();
    // Makes what the dialogue wrote KOVA.CFG's, on disk. Without `sync_now` an appended
    // block is brought to disk by the held file's sync, once for a script's dialogues; a
    // new file is always on disk before it takes the name. On failure KOVA.CFG is as it
    // was, unless the failure says otherwise.
    std::optional<Failure> commit(bool sync_now);
    // KOVA.CFG as it was: the new file and the backup made for it are removed.
    void abandon();

  private:
    enum class State { refused, open, ended };
    enum class Way {
        beside,    // a new file beside the old, renamed onto KOVA.CFG's name
        in_place,  // the old file cut and written again, its old bytes kept to put back
        held,      // an appended block: one write at the end
        direct,    // a FIFO or a device: its reader takes the new file as it is typed
    };

    bool open_for_replacing();
    bool open_for_appending();
    bool take_held_file();
    bool lock_the_named_file(int flags);
    bool lock();
    void unlock();
    void let_go_of_the_file();
    bool lock_for_replacing();
    bool lock_for_appending();
    bool backup_is_current(const struct stat& now) const;
    bool make_new_file_beside(const struct stat* old);
    bool prepare_backup(const struct stat& old);
    bool commit_beside();
    bool commit_in_place();
    bool commit_held(bool sync_now);
    bool put_old_bytes_back();
    bool refuse(Failure::What what, int error);
    bool fail(int error);
    void close_all();

    State state_ = State::refused;
    Way way_ = Way::held;
    std::optional<Failure::What> refusal_;
    int error_ = 0;
    int undo_error_ = 0;
    HeldFile& held_file_;
    bool appends_;
    bool regular_ = false;  // a FIFO or a device takes bytes, but nothing is cut or synced
    bool created_ = false;  // KOVA.CFG was made by this dialogue, empty
    bool written_ = false;  // KOVA.CFG holds what the dialogue wrote
    bool locked_ = false;   // fd_ holds KOVA.CFG's lock
    int fd_ = -1;           // KOVA.CFG itself; -1 when there was none
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t length_ = 0;       // KOVA.CFG's length before the dialogue
    std::string target_;     // the file KOVA.CFG names, through any symbolic links
    std::string directory_;  // the directory it lies in
    int new_fd_ = -1;        // the new file beside it
    std::string new_path_;
    struct stat backup_of_ {};  // the old file as KOVA.BAK was made ready from it
    int backup_fd_ = -1;        // a copy of the old bytes, or -1 for a second name of the file
    std::string backup_path_;   // where KOVA.BAK is made ready; empty when none is made
    Unsent& held_;              // the run's buffer, empty between dialogues
};

// Removes what killed runs left beside KOVA.CFG and KOVA.BAK: the program's own files
// that no running copy holds.
void remove_leftovers();

}  // namespace zuzidez
