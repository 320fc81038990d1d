// KOVA.CFG on disk: written by one dialogue at a time, the old file kept as KOVA.BAK
// before a new one is written over it, written as a text stream with CR LF line ends,
// and brought to disk.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace zuzidez {

inline constexpr const char* kConfigFileName = "KOVA.CFG";
inline constexpr const char* kBackupFileName = "KOVA.BAK";

class ConfigFile {
  public:
    enum class Mode {
        replace,  // written anew from its start, once its old bytes are safe in KOVA.BAK
        append,   // every write goes to the file's end; what is there stays untouched
    };
    // Why the file is not open.
    enum class Refusal {
        none,
        open,    // KOVA.CFG could not be opened for writing
        backup,  // the old KOVA.CFG could not be kept as KOVA.BAK; it is left untouched
    };

    // Opens KOVA.CFG without waiting for a reader or a device, then waits while another
    // program writes it: `waiting` is called before the wait and again after each signal
    // that interrupts it, so a notice can be shown and repainted.
    explicit ConfigFile(Mode mode, const std::function<void()>& waiting = {});
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    Refusal refusal() const { return refusal_; }
    // The system's reason for the first failure, as errno gives it.
    int error() const { return error_; }
    // Why the part of a failed write that reached the file could not be cut off again;
    // 0 when the file ends as it did before that write.
    int cut_back_error() const { return cut_back_error_; }
    // Whether the open had to wait for another program.
    bool waited() const { return waited_; }

    // Takes text as a text stream does, each LF becoming CR LF, and holds it until flush.
    void write(std::string_view text);
    // Sends all that is held in one write; false if the file did not take all of it. The
    // part it took is then cut off again, so the file never ends in part of an entry.
    bool flush();
    // Flushes, then brings the file and its directory entry to disk.
    bool sync();
    bool close();
    // Flushes and lets other programs write the file, but leaves bringing it to disk to
    // sync_at_exit: for a run whose dialogues are a script's, synced once at its end.
    bool close_syncing_at_exit();

  private:
    // The file a script's last dialogue appended to, still open and locked.
    bool take_held_file();
    bool prepare(Mode mode, const std::function<void()>& waiting);
    bool lock(const std::function<void()>& waiting);
    bool refuse(Refusal refusal, int error);
    bool fail(int error);
    void cut_back(std::size_t sent);

    int fd_ = -1;
    Refusal refusal_ = Refusal::none;
    int error_ = 0;
    int cut_back_error_ = 0;
    bool waited_ = false;
    bool appends_;
    bool regular_ = false;  // a FIFO or a device takes bytes, but nothing is cut or synced
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t length_ = 0;  // the file's length after the last write it took whole
    std::string held_;
};

// Unlocks the file a script's dialogues keep locked from one to the next: before the
// program waits for more input, so another program waiting for the file gets it.
void let_others_write();

// Brings to disk the file the dialogues closed with close_syncing_at_exit wrote, through
// the descriptor that wrote it. True when there was nothing to do or all went to disk.
bool sync_at_exit(int& error);

}  // namespace zuzidez
