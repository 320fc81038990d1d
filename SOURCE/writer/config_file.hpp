// KOVA.CFG on disk, written by one dialogue at a time and always whole.
//
// The names. CFG is KOVA.CFG, or the file its symbolic links lead to (the target); BAK is
// KOVA.BAK, in the current directory. NEW (<target>.zuzidez-XXXXXX, beside the target)
// and COPY (KOVA.BAK.zuzidez-XXXXXX) are the program's own files: a run holds a lock on
// each for as long as it may want it, so one that no run holds is a killed run's
// leftover and the next run removes it. CFG's lock is held only while it is written.
//
// The rule every way keeps, after any one failure, kill or power cut: CFG is the whole
// old file or the whole new one (written in place, the old one is BAK before CFG is
// cut); until the new file is on disk the old one is CFG or BAK, names no run removes;
// BAK is a whole earlier configuration and never CFG's own file; each failure says which
// of these holds.
//
// A new file, beside the old (CFG has one name and its owner can be given to NEW):
//   open        CFG old; NEW made, and given CFG's owner and mode; it takes each answer
//               as it is typed. Undo: NEW removed.
//   locked      commit: CFG locked (the file the name holds now); NEW synced.
//   kept        COPY a second name of the locked CFG (across file systems a synced
//               copy). Undo: COPY removed, if it still names what it was made of.
//   named       NEW renamed onto the target, its directory synced: CFG new, the old
//               file COPY. No undo: the new file is the configuration.
//   backed up   COPY renamed onto BAK, "." synced. A failure here leaves CFG new, BAK
//               as it was, and the old file gone with COPY.
// BAK keeps the file as the run found it: once the run has kept one there, an old file
// that is the run's own (every byte of it written by this run) is not kept, and `kept`
// and `backed up` are passed by.
// With no CFG at open, NEW takes the name only where none has appeared meanwhile
// (RENAME_NOREPLACE, or link); where one has, it goes on as above from `locked`.
//
// A new file in place (CFG has a second name, or its owner cannot be given):
//   open        CFG old, open; COPY made of its bytes and synced. Undo: COPY removed.
//   locked      commit: CFG locked; COPY made again if CFG changed meanwhile.
//   backed up   COPY renamed onto BAK, "." synced: the old bytes are BAK, on disk.
//   cut         CFG cut, written and synced. A failure puts the old bytes back from
//               BAK's descriptor; BAK stays, whatever happens.
//
// A block (entry 2):
//   open        CFG opened for appending, unlocked; the block held in memory. A
//               script's next block, while the run holds CFG locked from the block
//               before and the name still names it, is held by the run's held file
//               alone, and appended from there in one write without a commit of its
//               own; a wait for input that lets the lock go meanwhile hands it back
//               here, open. With no
//               CFG, NEW is made (which shows the directory can take it) and nothing
//               named CFG appears.
//   locked      commit: CFG locked (the file the name holds now); a torn tail cut.
//   appended    the block in one write; a write cut short is cut back to the old length.
//               With no CFG, the block is NEW's, synced, and NEW takes the name as a
//               new file does, or is appended to the CFG that appeared.
//   synced      at a terminal at once; in a script whenever its input pauses and at its
//               end, through the run's held file, which keeps the lock meanwhile.
//
// A FIFO or a device as CFG takes each answer as it is typed, and nothing is synced.
//
// A torn tail is what an append cut by a power cut leaves: NUL bytes after the last
// whole line. A commit cuts it off once CFG is locked, before anything of its own.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "SOURCE/files/file_names.hpp"
#include "SOURCE/messages/messages.hpp"
#include "held_file.hpp"

namespace zuzidez {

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
    // A block the quick way began (HeldFile::takes_next_block) whose lock a wait for
    // input let go: open, its bytes the held buffer's, committed as a block on the held
    // file is, from `locked`.
    struct Resumed {};
    ConfigFile(Resumed, HeldFile& held);
    // What was not committed is abandoned.
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Opens KOVA.CFG without waiting for a reader or a device, and makes ready what its
    // way needs beside it. Nothing is written once it was refused.
    std::optional<Failure> open();

    // Takes text as a text stream does, each LF becoming CR LF.
    void write(std::string_view text);
    // Bytes as they are, line ends and all: a change by name keeps every byte it does not
    // name.
    void write_bytes(std::string_view bytes) { held_.append(bytes); }
    // Bytes of the open file `fd` from `offset` on, which `same_bytes` holds: a new file
    // that takes its bytes as they come has them copied by the kernel; one held until the
    // commit holds them as written ones.
    void copy_from(int fd, off_t offset, std::string_view same_bytes);
    // A file replaced only if it is still as `read` found it when it is locked (nullptr:
    // there was none, and none has appeared): a change made on its bytes would lose what
    // another program wrote meanwhile. Else the commit fails with changed_meanwhile, and
    // nothing is written.
    void expect_as_read(const struct stat* read) {
        expects_ = true;
        if (read != nullptr) expected_ = *read;
    }
    // One entry: its key text and the answer, a line of its own.
    [[gnu::always_inline]] void write_entry(std::string_view key, std::string_view answer) {
        held_.append_line(key, answer);
    }
    // A new file beside KOVA.CFG gets what is written as it is typed; a block or a file
    // written in place is held until commit.
    std::optional<Failure> flush();
    // Makes what the dialogue wrote KOVA.CFG's, on disk. Without `sync_now` an appended
    // block is brought to disk by the held file, at the input's next pause; a new file is
    // always on disk before it takes the name. On failure the failure says what holds.
    std::optional<Failure> commit(bool sync_now);
    // KOVA.CFG as it was: what the dialogue made beside it is removed.
    void abandon();
    // The NUL bytes a commit cut off KOVA.CFG's end; 0 when there were none.
    off_t torn_tail_cut() const { return torn_tail_cut_; }
    // Whether there is no KOVA.CFG for the dialogue to leave as it was.
    bool found_no_file() const { return way_ == Way::no_file; }
    // After a commit of a new file: what became of the one it replaced.
    Replaced replaced() const { return replaced_; }

  private:
    enum class State { closed, open, ended };
    enum class Way {
        beside,    // a new file beside the old, renamed onto KOVA.CFG's name
        no_file,   // a new file, or a block, where there was no KOVA.CFG
        in_place,  // the old file cut and written again, its old bytes BAK first
        held,      // an appended block: one write at the end
        direct,    // a FIFO or a device: its reader takes the new file as it is typed
    };

    bool writes_as_typed() const;
    bool open_for_replacing();
    bool operators_own(const char* name, Failure::What otherwise);
    bool find_target();
    bool open_existing_for_replacing();
    bool open_for_appending();
    bool take_held_file();
    bool make_new_file();
    bool give_new_file_the_old_owner(const struct stat& old, bool& owner_given);
    bool make_copy_of_old_bytes(const struct stat& old);
    bool backup_is_a_directory();

    bool lock_the_named_file(int flags);
    bool lock();
    void unlock();
    void let_go_of_the_file();
    bool lock_the_file_as_it_is(int flags, struct stat& now);
    bool lock_for_replacing(struct stat& now);
    bool cut_torn_tail(const struct stat& status);
    bool copy_is_current(const struct stat& now) const;

    bool commit_beside();
    bool replaces_own_file(const struct stat& old) const;
    bool keep_old_file_for_backup(const struct stat& old);
    bool name_new_file();
    bool back_up_old_file();
    bool copy_takes_backup_name(Failure::What rename_failed, Failure::What sync_failed);
    bool commit_no_file();
    bool commit_in_place();
    bool put_old_bytes_back();
    bool commit_held(bool sync_now);
    bool commit_block_as_new_file();
    bool commit_direct();
    void remember_as_left(int fd);
    void remember_as_written_whole(int fd);

    bool fail(Failure::What what, int error);
    void remove_copy();
    void remove_new_file();
    void close_all();

    State state_ = State::closed;
    Way way_ = Way::held;
    std::optional<Failure> failure_;
    HeldFile& held_file_;
    bool appends_;
    bool locked_ = false;   // fd_ holds KOVA.CFG's lock
    bool regular_ = false;  // fd_ is a regular file's; a FIFO or a device is never synced
    int fd_ = -1;           // KOVA.CFG itself; -1 when there was none
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t length_ = 0;       // KOVA.CFG's length before the block
    std::string target_;     // the file KOVA.CFG names, through any symbolic links
    std::string directory_;  // the directory it lies in
    int new_fd_ = -1;        // NEW
    std::string new_path_;
    int copy_fd_ = -1;        // COPY, when it is a copy of the bytes; -1 for a second name
    std::string copy_path_;   // COPY; empty when there is none
    struct stat copy_of_ {};  // KOVA.CFG as COPY was made of it
    off_t torn_tail_cut_ = 0;
    bool expects_ = false;                 // the commit holds the file against expected_
    std::optional<struct stat> expected_;  // what it must still be; none: no file
    Replaced replaced_ = Replaced::nothing;
    Unsent& held_;  // the run's buffer, empty between dialogues
};

}  // namespace zuzidez
