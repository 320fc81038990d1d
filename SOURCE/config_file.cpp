#include "config_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "console/terminal.hpp"
#include "undo_at_ending.hpp"

namespace zuzidez {
namespace {

// Closes what it holds on every way out of the function that opened it.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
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

void close_descriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Some files take bytes but cannot be brought to disk: EINVAL says there is nothing to
// sync, EROFS that the bytes went to a device that keeps none.
bool sync_descriptor(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// A new name lives in its directory: it is durable only once that is synced too.
// A directory that may be written but not read cannot be opened to be synced; the
// names in it were written all the same, and the file system keeps them in its own time.
bool sync_directory(const std::string& directory, int& error) {
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        if (errno == EACCES) return true;
        error = errno;
        return false;
    }
    const bool synced = sync_descriptor(dir);
    if (!synced) error = errno;
    ::close(dir);
    return synced;
}

// Writes all of `bytes`, counting in `sent` what the file took.
bool write_all(int fd, std::string_view bytes, std::size_t& sent) {
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool copy_bytes(int from, int to) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        std::size_t sent = 0;
        if (!write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)), sent))
            return false;
    }
}

// A file system that keeps no locks is written unguarded, as it always was; any other
// failure to lock is reported.
bool no_locks_here(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// A reader of a FIFO takes the bytes at its own pace: once it is open, the writes wait
// for it.
bool waits_for_its_reader(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool names_file(const std::string& path, int fd) {
    struct stat named {};
    struct stat held {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && same_file(named, held);
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names a name stands for, itself first, each symbolic link followed to the next.
std::vector<std::string> link_chain(std::string path) {
    std::vector<std::string> chain{path};
    for (int links = 0; links < 40; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        std::array<char, PATH_MAX> target;
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
        std::string next(target.data(), static_cast<std::size_t>(n));
        if (next[0] != '/' && path.find('/') != std::string::npos)
            next = directory_of(path) + "/" + next;
        path = std::move(next);
        chain.push_back(path);
    }
    return chain;
}

// The file a name stands for once its symbolic links are followed, so the new file is
// made beside that one and the link stays a link. It need not exist.
std::string followed(const std::string& path) {
    return link_chain(path).back();
}

// Without O_NONBLOCK a FIFO without a reader would hold the open for ever.
constexpr int kReplacing = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr int kAppending = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// In a directory others may write, with the sticky bit set, a name another user made
// stands for a file the operator never chose: the kernel's protected_symlinks and
// protected_regular rules refuse such names where they are on, and so does the program.
bool names_another_users_file(const std::string& path) {
    for (const std::string& name : link_chain(path)) {
        struct stat entry {};
        struct stat directory {};
        if (::lstat(name.c_str(), &entry) != 0 ||
            ::stat(directory_of(name).c_str(), &directory) != 0)
            return false;
        const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
        const bool others = entry.st_uid != ::geteuid() && entry.st_uid != directory.st_uid;
        if (shared && others && (S_ISLNK(entry.st_mode) || S_ISREG(entry.st_mode))) return true;
    }
    return false;
}

constexpr std::size_t kOwnSuffixLength = 6;
constexpr std::string_view kOwnSuffixLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string own_name(const std::string& directory, const std::string& base) {
    std::array<unsigned char, kOwnSuffixLength> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        // Few systems lack it; the name is tried, and another taken if it exists.
        for (std::size_t k = 0; k < random.size(); ++k)
            random[k] = static_cast<unsigned char>(::getpid() * 31 + k * 17 + std::clock());
    }
    std::string name = directory + "/" + base + std::string(kOwnFileInfix);
    for (const unsigned char r : random)
        name += kOwnSuffixLetters[r % kOwnSuffixLetters.size()];
    return name;
}

bool is_own_name(std::string_view name, std::string_view base) {
    const std::string prefix = std::string(base) + std::string(kOwnFileInfix);
    if (name.size() != prefix.size() + kOwnSuffixLength || !name.starts_with(prefix)) return false;
    return name.substr(prefix.size()).find_first_not_of(kOwnSuffixLetters) == std::string::npos;
}

// One of the program's own files, new and locked: a killed run's are told from those of
// a run still going by the lock. A run removing leftovers may take it before it is
// locked here; it is then gone, and another name is tried.
int create_own_file(const std::string& directory, const std::string& base, mode_t mode,
                    std::string& path) {
    for (;;) {
        path = own_name(directory, base);
        Descriptor fd(
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat status {};
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &status) == 0 &&
            status.st_nlink > 0)
            return fd.release();
    }
}

// The old file under a second name of the program's own: KOVA.BAK at no cost in bytes.
bool link_own_name(const std::string& target, const std::string& base, std::string& path) {
    for (;;) {
        path = own_name(".", base);
        if (::link(target.c_str(), path.c_str()) == 0) return true;
        if (errno != EEXIST) return false;
    }
}

// The owner and group of `old`, or as much of them as the process may set; where the
// group cannot be kept its members lose their access, so no one reads the copy who
// could not read the file.
mode_t take_owner(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) == 0 ||
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0)
        return old.st_mode & 07777;
    return old.st_mode & 07707;
}

// A removal the ending signals must not see half done.
void remove_own_file(undo::Slot slot, const std::string& path, int& fd, int named_fd) {
    console::terminal::SignalBlock block;
    if (!path.empty() && names_file(path, named_fd)) ::unlink(path.c_str());
    undo::forget(slot);
    if (fd >= 0 && fd != named_fd) close_descriptor(fd);
}

void remove_leftovers_in(const std::string& directory, const std::string& base) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_own_name(entry->d_name, base)) continue;
        const std::string path = directory + "/" + entry->d_name;
        Descriptor fd(
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat status {};
        if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a running copy's
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && same_file(named, status)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

}  // namespace

ConfigFile::ConfigFile(Mode mode, HeldFile& held)
    : held_file_(held), appends_(mode == Mode::append), held_(held.unsent_) {
    held_.clear();
}

std::optional<Failure> ConfigFile::open() {
    const bool opened = appends_ ? open_for_appending() : open_for_replacing();
    if (opened) {
        state_ = State::open;
        return std::nullopt;
    }
    const int error = error_;
    abandon();
    error_ = error;
    state_ = State::refused;
    return failure();
}

std::optional<Failure> ConfigFile::failure() const {
    if (refusal_) return Failure{*refusal_, error_};
    if (error_ == 0) return std::nullopt;
    if (written_) return Failure{Failure::What::not_on_disk, error_};
    return Failure{Failure::What::write_failed, error_, undo_error_};
}

ConfigFile::~ConfigFile() {
    abandon();
}

// Locks the file KOVA.CFG names, opening it with `flags` where it is not open. The
// program that held the lock may have put a new file in the old one's place: that one is
// the file to write.
bool ConfigFile::lock_the_named_file(int flags) {
    for (;;) {
        if (fd_ < 0) fd_ = ::open(kConfigFileName, flags, 0666);
        if (fd_ < 0 || !lock()) return false;
        locked_ = true;
        if (names_file(kConfigFileName, fd_)) return true;
        let_go_of_the_file();
    }
}

bool ConfigFile::lock() {
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EWOULDBLOCK) break;
        if (errno != EINTR) return no_locks_here(errno);
    }
    for (;;) {
        if (held_file_.waiting_) held_file_.waiting_();
        // The wait takes signals: Ctrl-C ends the program, a new size repaints the notice.
        if (::flock(fd_, LOCK_EX) == 0) return true;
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
    } else if (::flock(fd_, LOCK_UN) != 0) {
        close_descriptor(fd_);  // the lock goes with it
    }
}

void ConfigFile::let_go_of_the_file() {
    unlock();
    if (fd_ >= 0 && fd_ == held_file_.fd_) {
        fd_ = -1;  // still wanted for the sync at exit
        return;
    }
    close_descriptor(fd_);
}

bool ConfigFile::open_for_replacing() {
    // Our own lock on it would keep the commit waiting for ever.
    held_file_.let_others_write();
    if (names_another_users_file(kConfigFileName)) return refuse(Failure::What::shared_file, 0);
    if (names_another_users_file(kBackupFileName)) return refuse(Failure::What::shared_backup, 0);
    target_ = followed(kConfigFileName);
    directory_ = directory_of(target_);
    struct stat old {};
    if (::stat(kConfigFileName, &old) != 0) {
        if (errno != ENOENT) return refuse(Failure::What::cannot_open, errno);
        way_ = Way::beside;
        regular_ = true;
        return make_new_file_beside(nullptr) || refuse(Failure::What::cannot_open, errno);
    }
    // Without O_NONBLOCK a FIFO without a reader would hold the open for ever. Opening it
    // for writing also tells at once that the file may not be written. It is locked only
    // to be replaced: never while the operator types.
    fd_ = ::open(kConfigFileName, kReplacing, 0666);
    if (fd_ < 0 || ::fstat(fd_, &old) != 0) return refuse(Failure::What::cannot_open, errno);
    device_ = old.st_dev;
    inode_ = old.st_ino;
    length_ = old.st_size;
    regular_ = S_ISREG(old.st_mode);
    if (!regular_) {
        way_ = Way::direct;
        return waits_for_its_reader(fd_) || refuse(Failure::What::cannot_open, errno);
    }
    // A second name of the file, or an owner the process may not give a new file: a new
    // file in its place would lose them, so it is written in place.
    way_ = old.st_nlink == 1 && make_new_file_beside(&old) ? Way::beside : Way::in_place;
    if (!prepare_backup(old)) return refuse(Failure::What::cannot_keep_backup, errno);
    return true;
}

bool ConfigFile::make_new_file_beside(const struct stat* old) {
    new_fd_ = create_own_file(directory_, base_of(target_), 0666, new_path_);
    if (new_fd_ < 0) return false;
    undo::remove_at_ending(undo::Slot::new_file, new_path_, new_fd_);
    if (!old) return true;
    if (::fchown(new_fd_, old->st_uid, old->st_gid) == 0 &&
        ::fchmod(new_fd_, old->st_mode & 07777) == 0)
        return true;
    const int error = errno;
    remove_own_file(undo::Slot::new_file, new_path_, new_fd_, new_fd_);
    new_path_.clear();
    errno = error;
    return false;
}

// Made ready under a name of the program's own, and given KOVA.BAK's name only when the
// new file takes KOVA.CFG's: a dialogue that does not finish leaves KOVA.BAK as it was.
bool ConfigFile::prepare_backup(const struct stat& old) {
    backup_of_ = old;
    if (old.st_size == 0) return true;  // no configuration to keep
    struct stat backup {};
    if (::lstat(kBackupFileName, &backup) == 0 && S_ISDIR(backup.st_mode)) {
        errno = EISDIR;  // no file can take the name of a directory
        return false;
    }
    // A file written in place changes under any second name: it needs a copy.
    if (way_ == Way::beside && link_own_name(target_, kBackupFileName, backup_path_)) {
        undo::remove_at_ending(undo::Slot::backup, backup_path_, fd_);
        return true;
    }
    Descriptor source(::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (source.get() < 0 || ::fstat(source.get(), &status) != 0) return false;
    if (!same_file(status, old)) {
        errno = ESTALE;  // another program put a new file in its place meanwhile
        return false;
    }
    backup_fd_ = create_own_file(".", kBackupFileName, 0600, backup_path_);
    if (backup_fd_ < 0) return false;
    undo::remove_at_ending(undo::Slot::backup, backup_path_, backup_fd_);
    return ::fchmod(backup_fd_, take_owner(backup_fd_, old)) == 0 &&
           copy_bytes(source.get(), backup_fd_) && ::fsync(backup_fd_) == 0;
}

bool ConfigFile::open_for_appending() {
    way_ = Way::held;
    if (take_held_file()) return true;
    if (names_another_users_file(kConfigFileName)) return refuse(Failure::What::shared_file, 0);
    // Our own lock on it would keep the commit waiting for ever.
    held_file_.let_others_write();
    // Locked only to be written: never while the operator types.
    fd_ = ::open(kConfigFileName, kAppending | O_EXCL, 0666);
    created_ = fd_ >= 0;
    if (!created_) {
        if (errno != EEXIST) return refuse(Failure::What::cannot_open, errno);
        fd_ = ::open(kConfigFileName, kAppending, 0666);
        if (fd_ < 0) return refuse(Failure::What::cannot_open, errno);
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) return refuse(Failure::What::cannot_open, errno);
    regular_ = S_ISREG(status.st_mode);
    device_ = status.st_dev;
    inode_ = status.st_ino;
    length_ = status.st_size;
    if (created_) undo::remove_at_ending(undo::Slot::created_file, kConfigFileName, fd_, true);
    return regular_ || waits_for_its_reader(fd_) || refuse(Failure::What::cannot_open, errno);
}

bool ConfigFile::take_held_file() {
    if (!held_file_.locked_) return false;
    // Only while KOVA.CFG still names it: a file put in its place meanwhile is the one
    // to write.
    struct stat status {};
    if (::stat(kConfigFileName, &status) != 0 || status.st_dev != held_file_.device_ ||
        status.st_ino != held_file_.inode_)
        return false;
    fd_ = held_file_.fd_;
    locked_ = true;
    regular_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    length_ = status.st_size;
    return true;
}

bool ConfigFile::refuse(Failure::What what, int error) {
    refusal_ = what;
    error_ = error;
    return false;
}

bool ConfigFile::fail(int error) {
    if (error_ == 0) error_ = error;
    return false;
}

void ConfigFile::write(std::string_view text) {
    for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
        held_.append(text.substr(0, lf));
        held_.append("\r\n");
        text.remove_prefix(lf + 1);
    }
    held_.append(text);
}

// A line holds no LF but its last: only that one becomes CR LF, and nothing is searched.
void ConfigFile::write_entry(std::string_view key, std::string_view line) {
    held_.append(key);
    held_.append(line.substr(0, line.size() - 1));
    held_.append("\r\n");
}

std::optional<Failure> ConfigFile::flush() {
    if (state_ != State::open || error_ != 0) return failure();
    if (way_ == Way::held) {
        unlock();  // a wait may follow
        return std::nullopt;
    }
    if (way_ == Way::in_place) return std::nullopt;
    std::size_t sent = 0;
    const bool whole = write_all(way_ == Way::beside ? new_fd_ : fd_, held_.bytes(), sent);
    held_.clear();
    if (!whole) fail(errno);
    return failure();
}

std::optional<Failure> ConfigFile::commit(bool sync_now) {
    if (state_ != State::open || error_ != 0) return failure();
    bool committed = false;
    switch (way_) {
        case Way::beside:
            committed = commit_beside();
            break;
        case Way::in_place:
            committed = commit_in_place();
            break;
        case Way::held:
            committed = commit_held(sync_now);
            break;
        case Way::direct:
            committed = !flush();  // nothing to bring to disk
            written_ = committed;
            break;
    }
    if (!committed) return failure();
    close_all();
    state_ = State::ended;
    return std::nullopt;
}

// The new file is on disk before it takes the name, and KOVA.BAK takes the old one's
// first: at every instant KOVA.CFG names a whole file, and the old one keeps a name.
bool ConfigFile::commit_beside() {
    if (flush() || !lock_for_replacing()) return false;
    console::terminal::SignalBlock block;
    if (::fsync(new_fd_) != 0) return fail(errno);
    if (!backup_path_.empty()) {
        if (::rename(backup_path_.c_str(), kBackupFileName) != 0) return fail(errno);
        undo::forget(undo::Slot::backup);
        backup_path_.clear();
    }
    if (::rename(new_path_.c_str(), target_.c_str()) != 0) return fail(errno);
    undo::forget(undo::Slot::new_file);
    new_path_.clear();
    written_ = true;
    int error = 0;
    const bool synced =
        sync_directory(directory_, error) && (directory_ == "." || sync_directory(".", error));
    // Named now, whatever the disk says: what is left to report is the sync alone.
    state_ = State::ended;
    close_all();
    return synced || fail(error);
}

bool ConfigFile::commit_in_place() {
    if (!lock_for_replacing()) return false;
    console::terminal::SignalBlock block;
    std::size_t sent = 0;
    const bool written = ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0 &&
                         write_all(fd_, held_.bytes(), sent) && ::fsync(fd_) == 0;
    if (!written) {
        fail(errno);
        if (!put_old_bytes_back()) undo_error_ = errno;
        return false;
    }
    written_ = true;
    if (backup_path_.empty()) return true;
    if (::rename(backup_path_.c_str(), kBackupFileName) != 0) return fail(errno);
    undo::forget(undo::Slot::backup);
    backup_path_.clear();
    int error = 0;
    return sync_directory(".", error) || fail(error);
}

bool ConfigFile::put_old_bytes_back() {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
    if (length_ == 0) return ::fsync(fd_) == 0;
    return backup_fd_ >= 0 && ::lseek(backup_fd_, 0, SEEK_SET) == 0 &&
           copy_bytes(backup_fd_, fd_) && ::fsync(fd_) == 0;
}

// The file to replace, locked; KOVA.BAK made ready again where another program changed
// it or put another in its place while the operator typed.
bool ConfigFile::lock_for_replacing() {
    struct stat now {};
    if (fd_ < 0 && ::stat(kConfigFileName, &now) != 0) return errno == ENOENT || fail(errno);
    if (!lock_the_named_file(kReplacing) || ::fstat(fd_, &now) != 0) return fail(errno);
    if (backup_is_current(now)) return true;
    remove_own_file(undo::Slot::backup, backup_path_, backup_fd_,
                    backup_fd_ >= 0 ? backup_fd_ : fd_);
    backup_path_.clear();
    length_ = now.st_size;
    return prepare_backup(now) || fail(errno);
}

bool ConfigFile::backup_is_current(const struct stat& now) const {
    if (!same_file(now, backup_of_) || now.st_size != backup_of_.st_size) return false;
    // A second name sees every change; a copy is current while the file is unchanged.
    return backup_fd_ < 0 || (now.st_mtim.tv_sec == backup_of_.st_mtim.tv_sec &&
                              now.st_mtim.tv_nsec == backup_of_.st_mtim.tv_nsec);
}

// The file to append to, locked: the one KOVA.CFG names now, for a program that ignores
// the lock may have put a new file in its place while the operator typed.
bool ConfigFile::lock_for_appending() {
    struct stat status {};
    if (!lock_the_named_file(kAppending) || ::fstat(fd_, &status) != 0) return fail(errno);
    if (status.st_dev != device_ || status.st_ino != inode_) {
        undo::forget(undo::Slot::created_file);
        created_ = false;
    }
    regular_ = S_ISREG(status.st_mode);
    device_ = status.st_dev;
    inode_ = status.st_ino;
    length_ = status.st_size;
    return true;
}

// One write: a block is in the file whole or, cut off again, not at all.
bool ConfigFile::commit_held(bool sync_now) {
    if (!locked_ && !lock_for_appending()) return false;
    std::size_t sent = 0;
    if (!write_all(fd_, held_.bytes(), sent)) {
        fail(errno);
        if (regular_ && sent > 0 && ::ftruncate(fd_, length_) != 0) undo_error_ = errno;
        return false;
    }
    held_.clear();
    written_ = true;
    undo::forget(undo::Slot::created_file);
    created_ = false;
    if (!regular_) return true;  // a FIFO or a device: nothing to bring to disk
    if (!sync_now && appends_) {
        held_file_.keep(fd_, device_, inode_);  // its lock with it
        fd_ = -1;
        locked_ = false;
        return true;
    }
    int error = 0;
    if (!sync_descriptor(fd_)) return fail(errno);
    return sync_directory(directory_of(followed(kConfigFileName)), error) || fail(error);
}

void ConfigFile::abandon() {
    if (state_ == State::ended) return;
    state_ = State::ended;
    held_.clear();
    remove_own_file(undo::Slot::new_file, new_path_, new_fd_, new_fd_);
    remove_own_file(undo::Slot::backup, backup_path_, backup_fd_,
                    backup_fd_ >= 0 ? backup_fd_ : fd_);
    if (created_) {
        int fd = fd_;
        remove_own_file(undo::Slot::created_file, kConfigFileName, fd, fd_);
        created_ = false;
    }
    close_all();
}

void ConfigFile::close_all() {
    close_descriptor(new_fd_);
    close_descriptor(backup_fd_);
    let_go_of_the_file();
}

void Unsent::grow(std::size_t more) {
    const std::size_t capacity = std::max<std::size_t>(256, 2 * (size_ + more));
    auto bytes = std::make_unique<char[]>(capacity);
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

HeldFile::~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
}

// `fd` now holds what the dialogues wrote: one kept before is closed, and brought to disk
// first unless it is the same file, which the sync through `fd` covers.
void HeldFile::keep(int fd, dev_t device, ino_t inode) {
    if (fd_ >= 0 && fd_ != fd) {
        const bool same = device_ == device && inode_ == inode;
        if (!same && !sync_descriptor(fd_) && error_ == 0) error_ = errno;
        ::close(fd_);
    }
    fd_ = fd;
    device_ = device;
    inode_ = inode;
    locked_ = true;  // a dialogue's descriptor holds its lock
}

void HeldFile::let_others_write() {
    if (!locked_) return;
    locked_ = false;
    if (::flock(fd_, LOCK_UN) == 0) return;
    // Still locked, the program would wait for itself: what the descriptor wrote is
    // brought to disk now, and closing it lets the lock go.
    if (!sync_descriptor(fd_) && error_ == 0) error_ = errno;
    ::close(fd_);
    fd_ = -1;
}

std::optional<Failure> HeldFile::sync() {
    if (fd_ < 0) return std::nullopt;
    int error = error_;
    if (!sync_descriptor(fd_) && error == 0) error = errno;
    ::close(fd_);
    fd_ = -1;
    locked_ = false;
    error_ = 0;
    if (error == 0) sync_directory(".", error);  // sets `error` when it fails
    if (error == 0) return std::nullopt;
    return Failure{Failure::What::sync_at_exit, error};
}

void remove_leftovers() {
    const std::string target = followed(kConfigFileName);
    remove_leftovers_in(directory_of(target), base_of(target));
    remove_leftovers_in(".", kBackupFileName);
}

}  // namespace zuzidez
