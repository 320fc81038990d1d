// KOVA.CFG on disk, written by one dialogue at a time and always whole: a new file is
// written beside the old one and takes its name in one step, the old kept as KOVA.BAK;
// a conference block is appended in one write once its last answer is in. A dialogue
// that does not finish leaves the file as it was.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace zuzidez {

inline constexpr const char* kConfigFileName = "KOVA.CFG";
inline constexpr const char* kBackupFileName = "KOVA.BAK";
// What the program's own files beside KOVA.CFG and KOVA.BAK are named after, with six
// letters or digits of their own: a new file being written, a backup being made.
inline constexpr std::string_view kOwnFileInfix = ".zuzidez-";

class ConfigFile {
  public:
    enum class Mode {
        replace,  // a whole new file, which takes KOVA.CFG's place once it is finished
        append,   // a block for the file's end; what is there stays untouched
    };
    // Why the file is not open.
    enum class Refusal {
        none,
        open,    // KOVA.CFG could not be opened for writing, or no new file made beside it
        backup,  // the old KOVA.CFG could not be kept as KOVA.BAK; it is left untouched
        // KOVA.CFG, or KOVA.BAK, belongs to another user in a shared directory
        shared_file,
        shared_backup,
    };

    // Opens KOVA.CFG without waiting for a reader or a device. It is locked only to be
    // written, at the commit, and the commit waits while another program writes it:
    // `waiting` is called before the wait and again after each signal that interrupts
    // it, so a notice can be shown and repainted.
    explicit ConfigFile(Mode mode, std::function<void()> waiting = {});
    // What was not committed is abandoned.
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    bool is_open() const { return state_ == State::open; }
    Refusal refusal() const { return refusal_; }
    // The system's reason for the first failure, as errno gives it.
    int error() const { return error_; }
    // Why a failed write into KOVA.CFG could not be taken back; 0 when the file is as it
    // was before the dialogue.
    int undo_error() const { return undo_error_; }
    // Whether KOVA.CFG holds what the dialogue wrote: after a failed commit, only the
    // sync to disk may have failed.
    bool written() const { return written_; }

    // Takes text as a text stream does, each LF becoming CR LF.
    void write(std::string_view text);
    // A new file beside KOVA.CFG gets what is written as it is typed; a block or a file
    // written in place is held until commit. False once a write failed.
    bool flush();
    // Makes what the dialogue wrote KOVA.CFG's, on disk. Without `sync_now` an appended
    // block is brought to disk by sync_at_exit, once for a script's dialogues; a new
    // file is always on disk before it takes the name. False, with KOVA.CFG as it was,
    // when that failed.
    bool commit(bool sync_now);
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
    bool refuse(Refusal refusal, int error);
    bool fail(int error);
    void close_all();

    State state_ = State::refused;
    Way way_ = Way::held;
    Refusal refusal_ = Refusal::none;
    int error_ = 0;
    int undo_error_ = 0;
    std::function<void()> waiting_;
    bool appends_;
    bool regular_ = false;  // a FIFO or a device takes bytes, but nothing is cut or synced
    bool created_ = false;  // KOVA.CFG was made by this dialogue, empty
    bool written_ = false;
    bool locked_ = false;  // fd_ holds KOVA.CFG's lock
    int fd_ = -1;          // KOVA.CFG itself; -1 when there was none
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
    std::string held_;
};

// Unlocks the file a script's dialogues keep locked from one to the next: before the
// program waits for more input, so another program waiting for the file gets it.
void let_others_write();

// Brings to disk the file the dialogues committed without syncing, through the
// descriptor that wrote it. True when there was nothing to do or all went to disk.
bool sync_at_exit(int& error);

// Removes what killed runs left beside KOVA.CFG and KOVA.BAK: the program's own files
// that no running copy holds.
void remove_leftovers();

}  // namespace zuzidez
