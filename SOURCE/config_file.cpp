#include "config_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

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
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Some files take bytes but cannot be brought to disk: EINVAL says there is nothing to
// sync, EROFS that the bytes went to a device that keeps none.
bool sync_descriptor(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// A new file's name lives in the directory: it is durable only once that is synced too.
bool sync_directory(int& error) {
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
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

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The copy is made under a name of its own and takes KOVA.BAK's name only once it is
// whole and on disk, so a failure leaves an older KOVA.BAK as it was, and a KOVA.BAK
// that is a symbolic link is replaced, never followed.
bool write_backup(int source, mode_t mode, int& error) {
    std::string name = std::string(kBackupFileName) + ".XXXXXX";
    Descriptor copy(mkostemp(name.data(), O_CLOEXEC));
    if (copy.get() < 0) {
        error = errno;
        return false;
    }
    // The old file's permissions: a configuration kept private stays private.
    const bool written = ::fchmod(copy.get(), mode & 0777) == 0 && copy_bytes(source, copy.get()) &&
                         ::fsync(copy.get()) == 0 && copy.close() &&
                         std::rename(name.c_str(), kBackupFileName) == 0;
    if (!written) {
        error = errno;
        ::unlink(name.c_str());
        return false;
    }
    return sync_directory(error);
}

// KOVA.BAK gets the bytes of `config`, which is open for writing only: they are read
// through the name, from the same file.
bool keep_backup(const struct stat& config, int& error) {
    Descriptor source(::open(kConfigFileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (source.get() < 0 || ::fstat(source.get(), &status) != 0) {
        error = errno;
        return false;
    }
    if (!same_file(status, config)) {
        error = ESTALE;  // another program put a new file in its place meanwhile
        return false;
    }
    return write_backup(source.get(), config.st_mode, error);
}

// The descriptor of the file a script's dialogues wrote last, kept open for the one sync
// at the end of the run. An appended file stays locked from one dialogue to the next, so
// the next finds it ready without opening it again, until the program has to wait for
// its input (let_others_write).
struct PendingSync {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool locked = false;
    int error = 0;  // from a file synced earlier, when another took its name meanwhile
};
PendingSync g_pending;

// `fd` now holds what the dialogues wrote: one kept before is closed, and brought to disk
// first unless it is the same file, which the sync through `fd` covers.
void keep_for_sync_at_exit(int fd, dev_t device, ino_t inode) {
    if (g_pending.fd >= 0) {
        const bool same = g_pending.device == device && g_pending.inode == inode;
        if (!same && !sync_descriptor(g_pending.fd) && g_pending.error == 0)
            g_pending.error = errno;
        ::close(g_pending.fd);
    }
    g_pending.fd = fd;
    g_pending.device = device;
    g_pending.inode = inode;
    g_pending.locked = true;  // a dialogue's descriptor holds its lock
}

}  // namespace

ConfigFile::ConfigFile(Mode mode, const std::function<void()>& waiting)
    : appends_(mode == Mode::append) {
    if (appends_ && take_held_file()) return;
    // Our own lock on it would keep the open below waiting for ever.
    let_others_write();
    // Without O_NONBLOCK a FIFO without a reader would hold the open for ever.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (mode == Mode::append ? O_APPEND : 0);
    fd_ = ::open(kConfigFileName, flags, 0666);
    if (fd_ < 0) {
        refuse(Refusal::open, errno);
        return;
    }
    if (!prepare(mode, waiting)) {
        ::close(fd_);
        fd_ = -1;
    }
}

ConfigFile::~ConfigFile() {
    close();
}

bool ConfigFile::prepare(Mode mode, const std::function<void()>& waiting) {
    if (!lock(waiting)) return refuse(Refusal::open, errno);
    struct stat status {};
    if (::fstat(fd_, &status) != 0) return refuse(Refusal::open, errno);
    regular_ = S_ISREG(status.st_mode);
    device_ = status.st_dev;
    inode_ = status.st_ino;
    length_ = status.st_size;
    if (!regular_) {
        // A reader of a FIFO takes the bytes at its own pace: writes wait for it.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
            return refuse(Refusal::open, errno);
        return true;
    }
    if (mode == Mode::append) return true;
    // Cut only once the old bytes are safe: the file itself stays, with its inode, mode
    // and owner, and a symbolic link keeps naming it.
    int error = 0;
    if (status.st_size > 0 && !keep_backup(status, error)) return refuse(Refusal::backup, error);
    if (::ftruncate(fd_, 0) != 0) return refuse(Refusal::open, errno);
    length_ = 0;
    return true;
}

bool ConfigFile::take_held_file() {
    if (!g_pending.locked) return false;
    // Only while KOVA.CFG still names it: a file put in its place meanwhile is the one
    // to write.
    struct stat status {};
    if (::stat(kConfigFileName, &status) != 0 || status.st_dev != g_pending.device ||
        status.st_ino != g_pending.inode)
        return false;
    fd_ = g_pending.fd;
    regular_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    length_ = status.st_size;
    return true;
}

bool ConfigFile::lock(const std::function<void()>& waiting) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    // A file system that keeps no locks is written unguarded, as it always was.
    if (errno != EWOULDBLOCK) return true;
    waited_ = true;
    for (;;) {
        if (waiting) waiting();
        // The wait takes signals: Ctrl-C ends the program, a new size repaints the notice.
        if (::flock(fd_, LOCK_EX) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool ConfigFile::refuse(Refusal refusal, int error) {
    refusal_ = refusal;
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

void ConfigFile::cut_back(std::size_t sent) {
    if (!regular_ || sent == 0) return;  // what a FIFO or a device took is gone
    if (::ftruncate(fd_, length_) != 0) cut_back_error_ = errno;
}

bool ConfigFile::flush() {
    if (fd_ < 0) return false;
    std::size_t sent = 0;
    const bool whole = write_all(fd_, held_, sent);
    const int error = errno;
    held_.clear();
    if (!whole) {
        cut_back(sent);
        return fail(error);
    }
    length_ += static_cast<off_t>(sent);
    return true;
}

bool ConfigFile::sync() {
    if (!flush()) return false;
    if (!regular_) return true;  // a FIFO or a device: nothing to bring to disk
    if (!sync_descriptor(fd_)) return fail(errno);
    return sync_directory(error_);
}

bool ConfigFile::close() {
    if (fd_ < 0) return error_ == 0;
    const bool flushed = flush();
    if (fd_ == g_pending.fd) {
        // Still wanted for the sync at exit, with what earlier dialogues wrote.
        let_others_write();
        fd_ = -1;
        return flushed;
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) fail(errno);
    return flushed && closed;
}

bool ConfigFile::close_syncing_at_exit() {
    if (!regular_) return close();
    if (!flush()) {
        close();
        return false;
    }
    if (fd_ != g_pending.fd) keep_for_sync_at_exit(fd_, device_, inode_);
    // A new file's descriptor writes at its own offset: another program's bytes added
    // meanwhile would be written over, so it is never taken up again, nor held locked.
    if (!appends_) let_others_write();
    fd_ = -1;
    return true;
}

void let_others_write() {
    if (!g_pending.locked) return;
    ::flock(g_pending.fd, LOCK_UN);
    g_pending.locked = false;
}

bool sync_at_exit(int& error) {
    if (g_pending.fd < 0) return true;
    bool synced = g_pending.error == 0;
    if (!synced) error = g_pending.error;
    if (!sync_descriptor(g_pending.fd) && synced) {
        error = errno;
        synced = false;
    }
    ::close(g_pending.fd);
    g_pending = PendingSync{};
    return synced && sync_directory(error);
}

}  // namespace zuzidez
