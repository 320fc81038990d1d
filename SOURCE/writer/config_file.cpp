// The life of KOVA.CFG that config_file.hpp draws, one function a step: the opening of
// each way, the commit that walks its states, and the undo of what a dialogue made.
#include "config_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "SOURCE/files/file_io.hpp"
#include "SOURCE/files/file_names.hpp"
#include "console/process/process_signals.hpp"
#include "own_files.hpp"
#include "undo_at_ending.hpp"

namespace zuzidez {
namespace {

// Without O_NONBLOCK a FIFO without a reader would hold the open for ever.
constexpr int kReplacing = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr int kAppending = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr int kReading = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// A reader of a FIFO takes the bytes at its own pace: once it is open, the writes wait
// for it.
bool waits_for_its_reader(int fd) {
    const int flags = sys::calls().fcntl(fd, F_GETFL, 0);
    return flags >= 0 && sys::calls().fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The owner and group of `old`, or as much of them as the process may set; where the
// group cannot be kept its members lose their access, so no one reads the copy who
// could not read the file.
mode_t take_owner(int fd, const struct stat& old) {
    if (sys::calls().fchown(fd, old.st_uid, old.st_gid) == 0 ||
        sys::calls().fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0)
        return old.st_mode & 07777;
    return old.st_mode & 07707;
}

// A file system that cannot keep a name from being taken twice in one call (some
// network ones) is asked with a link, which never replaces.
int rename_without_replacing(const std::string& from, const std::string& to) {
    if (sys::calls().rename_noreplace(from.c_str(), to.c_str()) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (sys::calls().link(from.c_str(), to.c_str()) != 0) return -1;
    sys::calls().unlink(from.c_str());
    return 0;
}

bool read_whole(int fd, off_t at, char* bytes, std::size_t length) {
    if (sys::calls().lseek(fd, at, SEEK_SET) != at) return false;
    for (std::size_t got = 0; got < length;) {
        const ssize_t n = retried([&] { return sys::calls().read(fd, bytes + got, length - got); });
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Past the last of a file's data, a file system that knows holes holds NULs alone: a
// length set far beyond the bytes is not read through.
off_t end_of_data(int fd, off_t size) {
    off_t end = 0;
    for (off_t at = 0; at < size;) {
        const off_t data = sys::calls().lseek(fd, at, SEEK_DATA);
        if (data < 0) return errno == ENXIO ? end : size;
        at = sys::calls().lseek(fd, data, SEEK_HOLE);
        if (at < 0) return size;
        end = at;
    }
    return std::min(end, size);
}

// Where the NUL bytes at the end of the file open as `fd` begin, if they follow a whole
// line; `size` where there are none, where they end a line's middle, or where the file
// holds no line at all. Most files end in a line end: one byte read tells.
off_t start_of_torn_tail(int fd, off_t size) {
    char last = 0;
    if (!read_whole(fd, size - 1, &last, 1) || last != '\0') return size;
    std::array<char, 4096> chunk;
    for (off_t end = end_of_data(fd, size); end > 0;) {
        const off_t start = std::max<off_t>(0, end - static_cast<off_t>(chunk.size()));
        const std::size_t length = static_cast<std::size_t>(end - start);
        if (!read_whole(fd, start, chunk.data(), length)) return size;
        const std::size_t at = std::string_view(chunk.data(), length).find_last_not_of('\0');
        if (at != std::string_view::npos)
            return chunk[at] == '\n' ? start + static_cast<off_t>(at) + 1 : size;
        end = start;
    }
    return size;
}

}  // namespace

ConfigFile::ConfigFile(Mode mode, HeldFile& held)
    : held_file_(held), appends_(mode == Mode::append), held_(held.unsent_) {
    held_.clear();
}

ConfigFile::ConfigFile(Resumed, HeldFile& held)
    : state_(State::open),
      held_file_(held),
      appends_(true),
      regular_(true),  // only a regular file's descriptor is kept
      fd_(held.fd_),
      device_(held.device_),
      inode_(held.inode_),
      held_(held.unsent_) {}

ConfigFile::~ConfigFile() {
    abandon();
}

std::optional<Failure> ConfigFile::open() {
    if (appends_ ? open_for_appending() : open_for_replacing()) {
        state_ = State::open;
        return std::nullopt;
    }
    abandon();
    return failure_;
}

bool ConfigFile::fail(Failure::What what, int error) {
    if (!failure_) {
        failure_ = Failure{what, error};
        failure_->no_file = way_ == Way::no_file;
    }
    return false;
}

// ---- open

bool ConfigFile::open_for_replacing() {
    // Our own lock on it would keep the commit waiting for ever.
    held_file_.let_others_write();
    if (!operators_own(kConfigFileName, Failure::What::shared_file) ||
        !operators_own(kBackupFileName, Failure::What::shared_backup) || !find_target())
        return false;
    struct stat old {};
    if (sys::calls().stat(kConfigFileName, &old) == 0) return open_existing_for_replacing();
    if (errno != ENOENT) return fail(Failure::What::cannot_open, errno);
    way_ = Way::no_file;
    return make_new_file() || fail(Failure::What::cannot_open, errno);
}

// Opening it for writing tells at once that the file may not be written. It is locked
// only to be replaced: never while the operator types.
bool ConfigFile::open_existing_for_replacing() {
    struct stat old {};
    fd_ = retried([&] { return sys::calls().open(kConfigFileName, kReplacing, 0666); });
    if (fd_ < 0 || sys::calls().fstat(fd_, &old) != 0)
        return fail(Failure::What::cannot_open, errno);
    device_ = old.st_dev;
    inode_ = old.st_ino;
    if (!S_ISREG(old.st_mode)) {
        way_ = Way::direct;
        return waits_for_its_reader(fd_) || fail(Failure::What::cannot_open, errno);
    }
    if (old.st_size > 0 && backup_is_a_directory())
        return fail(Failure::What::cannot_keep_backup, EISDIR);
    // A second name of the file, or an owner the process may not give a new file: a new
    // file in its place would lose them, so it is written in place.
    bool owner_given = false;
    if (old.st_nlink == 1) {
        if (!make_new_file()) return fail(Failure::What::cannot_open, errno);
        if (!give_new_file_the_old_owner(old, owner_given))
            return fail(Failure::What::cannot_open, errno);
    }
    if (owner_given) {
        way_ = Way::beside;
        return true;
    }
    remove_new_file();
    way_ = Way::in_place;
    return old.st_size == 0 || make_copy_of_old_bytes(old) ||
           fail(Failure::What::cannot_keep_backup, errno);
}

bool ConfigFile::operators_own(const char* name, Failure::What otherwise) {
    switch (owner_of(name)) {
        case Owner::operator_s:
            return true;
        case Owner::another_user:
            return fail(otherwise, 0);
        case Owner::unknown:
            break;
    }
    return fail(Failure::What::cannot_open, errno);
}

bool ConfigFile::find_target() {
    if (!followed(kConfigFileName, target_)) return fail(Failure::What::cannot_open, errno);
    directory_ = directory_of(target_);
    return true;
}

bool ConfigFile::backup_is_a_directory() {
    struct stat backup {};
    return sys::calls().lstat(kBackupFileName, &backup) == 0 && S_ISDIR(backup.st_mode);
}

bool ConfigFile::make_new_file() {
    new_fd_ = create_own_file(directory_, base_of(target_), 0666, new_path_);
    if (new_fd_ < 0) {
        new_path_.clear();
        return false;
    }
    undo::remove_at_ending(undo::Slot::new_file, new_path_, new_fd_);
    return true;
}

// Only a process that may not give the owner is refused it (EPERM): any other failure
// is the file system's, and reported.
bool ConfigFile::give_new_file_the_old_owner(const struct stat& old, bool& owner_given) {
    owner_given = sys::calls().fchown(new_fd_, old.st_uid, old.st_gid) == 0;
    if (!owner_given && errno != EPERM) return false;
    return !owner_given || sys::calls().fchmod(new_fd_, old.st_mode & 07777) == 0;
}

// For a file written in place: its bytes under a name of the program's own, synced,
// owned and readable as the file is.
bool ConfigFile::make_copy_of_old_bytes(const struct stat& old) {
    const Descriptor source(
        retried([&] { return sys::calls().open(target_.c_str(), kReading, 0); }));
    struct stat status {};
    if (source.get() < 0 || sys::calls().fstat(source.get(), &status) != 0) return false;
    if (!same_file(status, old)) {
        errno = ESTALE;  // another program put a new file in its place meanwhile
        return false;
    }
    copy_fd_ = create_own_file(".", kBackupFileName, 0600, copy_path_);
    if (copy_fd_ < 0) {
        copy_path_.clear();
        return false;
    }
    undo::remove_at_ending(undo::Slot::backup, copy_path_, copy_fd_);
    copy_of_ = status;
    return sys::calls().fchmod(copy_fd_, take_owner(copy_fd_, old)) == 0 &&
           copy_bytes(source.get(), copy_fd_) && sync_descriptor(copy_fd_);
}

bool ConfigFile::open_for_appending() {
    way_ = Way::held;
    if (take_held_file()) return true;
    if (!operators_own(kConfigFileName, Failure::What::shared_file)) return false;
    // Our own lock on it would keep the commit waiting for ever.
    held_file_.let_others_write();
    // Locked only to be written: never while the operator types.
    fd_ = retried([&] { return sys::calls().open(kConfigFileName, kAppending, 0666); });
    if (fd_ < 0) {
        if (errno != ENOENT) return fail(Failure::What::cannot_open, errno);
        // No KOVA.CFG: it appears only with its block, never empty.
        way_ = Way::no_file;
        return find_target() && (make_new_file() || fail(Failure::What::cannot_open, errno));
    }
    struct stat status {};
    if (sys::calls().fstat(fd_, &status) != 0) return fail(Failure::What::cannot_open, errno);
    device_ = status.st_dev;
    inode_ = status.st_ino;
    length_ = status.st_size;
    regular_ = S_ISREG(status.st_mode);
    // A FIFO or a device takes the block in one write too, and nothing is synced.
    return S_ISREG(status.st_mode) || waits_for_its_reader(fd_) ||
           fail(Failure::What::cannot_open, errno);
}

// Only while KOVA.CFG still names it: a file put in its place meanwhile is the one to
// write.
bool ConfigFile::take_held_file() {
    if (!held_file_.locked_) return false;
    struct stat status {};
    if (sys::calls().stat(kConfigFileName, &status) != 0 || status.st_dev != held_file_.device_ ||
        status.st_ino != held_file_.inode_)
        return false;
    fd_ = held_file_.fd_;
    locked_ = true;
    regular_ = true;  // only a regular file's descriptor is kept
    device_ = status.st_dev;
    inode_ = status.st_ino;
    length_ = status.st_size;
    return true;
}

// ---- what the dialogue writes

void ConfigFile::write(std::string_view text) {
    for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
        held_.append(text.substr(0, lf));
        held_.append("\r\n");
        text.remove_prefix(lf + 1);
    }
    held_.append(text);
}

bool ConfigFile::writes_as_typed() const {
    return way_ == Way::direct || (!appends_ && (way_ == Way::beside || way_ == Way::no_file));
}

void ConfigFile::copy_from(int fd, off_t offset, std::string_view same_bytes) {
    if (same_bytes.empty()) return;
    if (way_ == Way::direct || !writes_as_typed()) return held_.append(same_bytes);
    if (flush()) return;
    if (!copy_range(fd, offset, same_bytes.size(), new_fd_))
        fail(Failure::What::write_failed, errno);
}

std::optional<Failure> ConfigFile::flush() {
    if (state_ != State::open || failure_) return failure_;
    if (!writes_as_typed()) {
        if (way_ == Way::held) unlock();  // a wait may follow
        return std::nullopt;
    }
    std::size_t sent = 0;
    const bool whole = write_all(way_ == Way::direct ? fd_ : new_fd_, held_.bytes(), sent);
    held_.clear();
    if (!whole) fail(Failure::What::write_failed, errno);
    return failure_;
}

// ---- locks

// Locks the file KOVA.CFG names, opening it with `flags` where it is not open. The
// program that held the lock may have put a new file in the old one's place: that one is
// the file to write.
bool ConfigFile::lock_the_named_file(int flags) {
    for (;;) {
        if (fd_ < 0) fd_ = retried([&] { return sys::calls().open(kConfigFileName, flags, 0666); });
        if (fd_ < 0 || !lock()) return false;
        locked_ = true;
        if (names_file(kConfigFileName, fd_)) return true;
        let_go_of_the_file();
    }
}

bool ConfigFile::lock() {
    for (;;) {
        if (sys::calls().flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EWOULDBLOCK) break;
        if (errno != EINTR) return no_locks_here(errno);
    }
    for (;;) {
        if (held_file_.waiting_) held_file_.waiting_();
        // The wait takes signals: Ctrl-C ends the program, a new size repaints the notice.
        if (sys::calls().flock(fd_, LOCK_EX) == 0) return true;
        if (errno != EINTR) return no_locks_here(errno);
    }
}

// Before the program waits for the operator: the file is others' to write meanwhile.
// Whatever took the lock, and whatever went wrong since: a lock left behind would keep
// the program's next dialogue waiting for the program itself.
void ConfigFile::unlock() {
    if (!locked_) return;
    locked_ = false;
    if (fd_ == held_file_.fd_) {
        held_file_.locked_ = true;
        held_file_.let_others_write();
        if (held_file_.fd_ < 0) fd_ = -1;  // closed to let the lock go
    } else if (sys::calls().flock(fd_, LOCK_UN) != 0) {
        close_descriptor(fd_);  // the lock goes with it
    }
}

void ConfigFile::let_go_of_the_file() {
    unlock();
    if (fd_ >= 0 && fd_ == held_file_.fd_) {
        fd_ = -1;  // still wanted for the sync at the end
        return;
    }
    close_descriptor(fd_);
}

// The file KOVA.CFG names now, locked and its torn tail cut, as `now` has it: a program
// that ignores the lock may have put a new file in its place while the operator typed.
bool ConfigFile::lock_the_file_as_it_is(int flags, struct stat& now) {
    if (!lock_the_named_file(flags) || sys::calls().fstat(fd_, &now) != 0)
        return fail(Failure::What::write_failed, errno);
    if (expects_ && (!expected_ || !unchanged(now, *expected_)))
        return fail(Failure::What::changed_meanwhile, 0);
    if (cut_torn_tail(now) && sys::calls().fstat(fd_, &now) != 0)
        return fail(Failure::What::write_failed, errno);
    regular_ = S_ISREG(now.st_mode);
    device_ = now.st_dev;
    inode_ = now.st_ino;
    length_ = now.st_size;
    return true;
}

// The file to replace, as `now` has it; its copy made again where another program
// changed it or put another in its place while the operator typed.
bool ConfigFile::lock_for_replacing(struct stat& now) {
    if (!lock_the_file_as_it_is(kReplacing, now)) return false;
    if (way_ != Way::in_place || copy_is_current(now)) return true;
    remove_copy();
    return now.st_size == 0 || make_copy_of_old_bytes(now) ||
           fail(Failure::What::backup_failed, errno);
}

// A copy is current while the file is unchanged; none is needed for an empty file.
bool ConfigFile::copy_is_current(const struct stat& now) const {
    if (copy_path_.empty()) return now.st_size == 0;
    return unchanged(now, copy_of_);
}

// Read through a descriptor of its own: the locked one may be for writing alone. A file
// that cannot be read is left as it is. Whether it was cut.
bool ConfigFile::cut_torn_tail(const struct stat& status) {
    if (!S_ISREG(status.st_mode) || status.st_size == 0 || held_file_.as_left(status)) return false;
    const Descriptor reader(
        retried([&] { return sys::calls().open(kConfigFileName, kReading, 0); }));
    struct stat read_status {};
    if (reader.get() < 0 || sys::calls().fstat(reader.get(), &read_status) != 0 ||
        !same_file(read_status, status))
        return false;
    const off_t start = start_of_torn_tail(reader.get(), status.st_size);
    if (start == status.st_size) return false;
    if (retried([&] { return sys::calls().ftruncate(fd_, start); }) != 0 || !sync_descriptor(fd_))
        return false;
    torn_tail_cut_ += status.st_size - start;
    return true;
}

// ---- commit

std::optional<Failure> ConfigFile::commit(bool sync_now) {
    if (state_ != State::open || failure_) return failure_;
    bool committed = false;
    switch (way_) {
        case Way::beside:
            committed = commit_beside();
            break;
        case Way::no_file:
            committed = appends_ ? commit_block_as_new_file() : commit_no_file();
            break;
        case Way::in_place:
            committed = commit_in_place();
            break;
        case Way::held:
            committed = commit_held(sync_now);
            break;
        case Way::direct:
            committed = commit_direct();
            break;
    }
    // What did not take its name, KOVA.CFG's or KOVA.BAK's, goes.
    remove_new_file();
    remove_copy();
    close_all();
    state_ = State::ended;
    // Committed, a failure is one met after the file took its place: what is left to say.
    if (!committed && !failure_) fail(Failure::What::write_failed, EIO);
    return failure_;
}

bool ConfigFile::commit_beside() {
    struct stat old {};
    if (flush() || !lock_for_replacing(old)) return false;
    console::signals::SignalBlock block;
    if (!sync_descriptor(new_fd_)) return fail(Failure::What::write_failed, errno);
    const bool keeps_old = old.st_size > 0 && !replaces_own_file(old);
    if (keeps_old && !keep_old_file_for_backup(old)) {
        fail(Failure::What::backup_failed, errno);
        remove_copy();
        return false;
    }
    if (old.st_size > 0 && !keeps_old) replaced_ = Replaced::own_file_replaced;
    return name_new_file() && back_up_old_file();
}

bool ConfigFile::replaces_own_file(const struct stat& old) const {
    return held_file_.backup_kept() && held_file_.is_own_file(old);
}

// COPY: a second name where it can be one, else a copy. The lock on KOVA.CFG keeps other
// runs from taking the second name for a leftover.
bool ConfigFile::keep_old_file_for_backup(const struct stat& old) {
    if (link_own_name(target_, kBackupFileName, copy_path_)) {
        if (names_file(copy_path_, fd_)) {
            undo::remove_at_ending(undo::Slot::backup, copy_path_, fd_);
            return true;
        }
        sys::calls().unlink(copy_path_.c_str());  // the name went to another file meanwhile
        copy_path_.clear();
    }
    return make_copy_of_old_bytes(old);
}

bool ConfigFile::name_new_file() {
    if (sys::calls().rename(new_path_.c_str(), target_.c_str()) != 0) {
        fail(Failure::What::write_failed, errno);
        remove_copy();
        return false;
    }
    undo::forget(undo::Slot::new_file);
    new_path_.clear();
    remember_as_written_whole(new_fd_);
    int error = 0;
    if (!sync_directory(directory_, error)) fail(Failure::What::not_on_disk, error);
    return true;
}

// The old file takes KOVA.BAK's name only once the new one is durably KOVA.CFG: never
// would a power cut leave KOVA.BAK a second name of KOVA.CFG.
bool ConfigFile::back_up_old_file() {
    return copy_takes_backup_name(Failure::What::backup_not_kept, Failure::What::not_on_disk) &&
           !failure_;
}

// COPY renamed onto KOVA.BAK, on disk: what holds when the rename or the sync fails is
// the caller's to say.
bool ConfigFile::copy_takes_backup_name(Failure::What rename_failed, Failure::What sync_failed) {
    if (copy_path_.empty()) return true;  // an empty file: no configuration to keep
    if (sys::calls().rename(copy_path_.c_str(), kBackupFileName) != 0) {
        fail(rename_failed, errno);
        remove_copy();
        return false;
    }
    undo::forget(undo::Slot::backup);
    copy_path_.clear();
    held_file_.kept_backup();
    replaced_ = Replaced::kept_as_backup;
    int error = 0;
    return sync_directory(".", error) || fail(sync_failed, error);
}

bool ConfigFile::commit_no_file() {
    if (flush()) return false;
    console::signals::SignalBlock block;
    if (!sync_descriptor(new_fd_)) return fail(Failure::What::write_failed, errno);
    if (rename_without_replacing(new_path_, target_) == 0) {
        undo::forget(undo::Slot::new_file);
        new_path_.clear();
        remember_as_written_whole(new_fd_);
        int error = 0;
        return sync_directory(directory_, error) || fail(Failure::What::not_on_disk, error);
    }
    if (errno != EEXIST) return fail(Failure::What::write_failed, errno);
    if (expects_) return fail(Failure::What::changed_meanwhile, 0);
    // Another program made KOVA.CFG while the operator typed: it is replaced as any is,
    // and kept as KOVA.BAK.
    way_ = Way::beside;
    return commit_beside();
}

bool ConfigFile::commit_in_place() {
    struct stat now {};
    if (!lock_for_replacing(now)) return false;
    console::signals::SignalBlock block;
    // Before KOVA.CFG is cut, its old bytes are KOVA.BAK on disk; from here on no failure
    // removes them.
    if (!copy_takes_backup_name(Failure::What::backup_failed, Failure::What::backup_failed))
        return false;
    std::size_t sent = 0;
    const bool written = retried([&] { return sys::calls().ftruncate(fd_, 0); }) == 0 &&
                         sys::calls().lseek(fd_, 0, SEEK_SET) == 0 &&
                         write_all(fd_, held_.bytes(), sent) && sync_descriptor(fd_);
    if (written) {
        remember_as_written_whole(fd_);
        return true;
    }
    fail(Failure::What::write_failed, errno);
    if (!put_old_bytes_back()) {
        failure_->undo_error = errno;
        failure_->old_in_backup = length_ > 0;
    }
    return false;
}

bool ConfigFile::put_old_bytes_back() {
    if (retried([&] { return sys::calls().ftruncate(fd_, 0); }) != 0 ||
        sys::calls().lseek(fd_, 0, SEEK_SET) != 0)
        return false;
    if (length_ == 0) return sync_descriptor(fd_);
    return copy_fd_ >= 0 && sys::calls().lseek(copy_fd_, 0, SEEK_SET) == 0 &&
           copy_bytes(copy_fd_, fd_) && sync_descriptor(fd_);
}

// One write: a block is in the file whole or, cut off again, not at all.
bool ConfigFile::commit_held(bool sync_now) {
    struct stat now {};
    if (!locked_ && !lock_the_file_as_it_is(kAppending, now)) return false;
    const bool regular = regular_;
    std::size_t sent = 0;
    if (!write_all(fd_, held_.bytes(), sent)) {
        fail(Failure::What::write_failed, errno);
        if (regular && sent > 0 &&
            retried([&] { return sys::calls().ftruncate(fd_, length_); }) != 0)
            failure_->undo_error = errno;
        return false;
    }
    held_.clear();
    if (!regular) return true;  // a FIFO or a device: nothing to bring to disk
    if (!sync_now) {
        held_file_.keep(fd_, device_, inode_);  // its lock with it
        fd_ = -1;
        locked_ = false;
        return true;
    }
    if (!sync_descriptor(fd_)) return fail(Failure::What::not_on_disk, errno);
    remember_as_left(fd_);
    return true;
}

// A block where there was no KOVA.CFG is a new file's: KOVA.CFG appears with it or, made
// meanwhile by another program, is appended to.
bool ConfigFile::commit_block_as_new_file() {
    std::size_t sent = 0;
    {
        console::signals::SignalBlock block;
        if (!write_all(new_fd_, held_.bytes(), sent) || !sync_descriptor(new_fd_))
            return fail(Failure::What::write_failed, errno);
        if (rename_without_replacing(new_path_, target_) == 0) {
            undo::forget(undo::Slot::new_file);
            new_path_.clear();
            held_.clear();
            remember_as_written_whole(new_fd_);
            int error = 0;
            return sync_directory(directory_, error) || fail(Failure::What::not_on_disk, error);
        }
        if (errno != EEXIST) return fail(Failure::What::write_failed, errno);
    }
    remove_new_file();
    way_ = Way::held;
    return commit_held(true);
}

bool ConfigFile::commit_direct() {
    return !flush();  // nothing to bring to disk
}

void ConfigFile::remember_as_left(int fd) {
    struct stat status {};
    if (sys::calls().fstat(fd, &status) == 0) held_file_.left_whole(status);
}

void ConfigFile::remember_as_written_whole(int fd) {
    struct stat status {};
    if (sys::calls().fstat(fd, &status) != 0) return;
    held_file_.left_whole(status);
    held_file_.wrote_whole(status);
}

// ---- undo

void ConfigFile::remove_copy() {
    remove_own_file(undo::Slot::backup, copy_path_, copy_fd_, copy_fd_ >= 0 ? copy_fd_ : fd_);
    copy_path_.clear();
}

void ConfigFile::remove_new_file() {
    remove_own_file(undo::Slot::new_file, new_path_, new_fd_, new_fd_);
    new_path_.clear();
}

void ConfigFile::abandon() {
    if (state_ == State::ended) return;
    state_ = State::ended;
    held_.clear();
    remove_new_file();
    remove_copy();
    close_all();
}

void ConfigFile::close_all() {
    close_descriptor(new_fd_);
    close_descriptor(copy_fd_);
    let_go_of_the_file();
}

}  // namespace zuzidez
