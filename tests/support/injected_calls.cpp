/*
 * Stands in for the program's table of system calls: every replacement first passes one gate,
 * which logs the call and decides whether it fails, kills the process or goes on to the real call.
 * Replacements that change names, contents or what is on disk then append an operation, but only
 * once the real call has succeeded. All of them share one heap-allocated state, made before the
 * table is installed and freed after the saved table is put back. References returned by the
 * accessors point into that state and end with the object.
 */
#include "injected_calls.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "SOURCE/files/system_calls.hpp"

namespace injected {
namespace {

struct State {
    Injection injection{};
    std::vector<Made> made{};
    std::vector<Operation> operations{};
    bool injected = false;
    // The table as it stood before installation, kept for the destructor; forwarded calls go
    // through real() instead.
    zuzidez::sys::Calls saved{};
    std::map<int, std::string> paths{};  // of the descriptors the program opened
};

// The replacements are plain functions with no object argument, so they reach their state through
// this pointer. It is null outside the lifetime of a Calls object, and none of them checks for
// that.
State* g_state = nullptr;

// Calls made through here skip the installed table. The helpers' own fstat, lstat and lseek are
// therefore neither logged nor failed, and call indexes depend on the program's calls alone.
const zuzidez::sys::Calls& real() {
    return zuzidez::sys::real_calls();
}

// Takes off repeated prefixes too: "././a" becomes "a", and "./" alone becomes ".".
std::string plain(std::string path) {
    while (path.starts_with("./"))
        path.erase(0, 2);
    return path.empty() ? "." : path;
}

// Counts the call; true where it is to fail, errno set. A kill ends the process here.
bool fails_here(const char* name, const std::string& what) {
    // The size before the push is this call's index. With `at` = 2 the third call meets the fault,
    // and the log then holds three entries, the failed one included.
    const std::size_t index = g_state->made.size();
    g_state->made.push_back({name, what});
    // Tested before the index, so a call that fails this way leaves `injected` unset even when its
    // index is `at`.
    if (g_state->injection.always == name) {
        errno = g_state->injection.error;
        return true;
    }
    if (index != g_state->injection.at) return false;
    // Set before the switch, so it reports that the index was reached, even with Fault::none.
    g_state->injected = true;
    switch (g_state->injection.fault) {
        case Fault::none:
            return false;
        case Fault::kill:
            raise(SIGKILL);
            return false;
        case Fault::error:
            errno = g_state->injection.error;
            return true;
    }
    return false;
}

// Descriptors that did not come from open_file, such as inherited ones, have no entry and are
// shown by number: "fd 3".
std::string of_fd(int fd) {
    const auto path = g_state->paths.find(fd);
    return path == g_state->paths.end() ? "fd " + std::to_string(fd) : path->second;
}

void record(Operation operation) {
    g_state->operations.push_back(std::move(operation));
}

// Gives 0 when fstat fails.
ino_t inode_of(int fd) {
    struct stat status {};
    return real().fstat(fd, &status) == 0 ? status.st_ino : 0;
}

int open_file(const char* path, int flags, mode_t mode) {
    if (fails_here("open", path)) return -1;
    struct stat before {};
    // Has to be asked before the open, since O_CREAT succeeds the same way on a new and on an old
    // file. Only a new file adds a name to record.
    const bool existed = real().lstat(path, &before) == 0;
    const int fd = real().open(path, flags, mode);
    if (fd < 0) return fd;
    g_state->paths[fd] = plain(path);
    if ((flags & O_CREAT) && !existed)
        record({.kind = Operation::Kind::name, .path = plain(path), .inode = inode_of(fd)});
    return fd;
}

// An injected failure still closes the descriptor, so the program sees the error without the test
// leaking the file. The name is looked up before its entry is erased.
int close_file(int fd) {
    const bool fails = fails_here("close", of_fd(fd));
    g_state->paths.erase(fd);
    // Linux frees the descriptor whatever close says.
    const int result = real().close(fd);
    if (!fails) return result;
    // Set again because the real close may have changed errno since fails_here set it.
    errno = g_state->injection.error;
    return -1;
}

ssize_t read_file(int fd, void* buffer, std::size_t size) {
    if (fails_here("read", of_fd(fd))) return -1;
    return real().read(fd, buffer, size);
}

ssize_t write_file(int fd, const void* bytes, std::size_t size) {
    if (fails_here("write", of_fd(fd) + ", " + std::to_string(size) + " bytes")) return -1;
    struct stat status {};
    const bool regular = real().fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const int flags = real().fcntl(fd, F_GETFL, 0);
    // Taken before the write moves it. Under O_APPEND bytes land at the end of the file, whatever
    // the descriptor's position: with 100 bytes in the file and the position at 0, a write of 20
    // is recorded at offset 100, the old size.
    const off_t offset =
        flags >= 0 && (flags & O_APPEND) ? status.st_size : real().lseek(fd, 0, SEEK_CUR);
    const ssize_t n = real().write(fd, bytes, size);
    // A short write records just the n bytes taken. Pipes, terminals and other things that are not
    // regular files leave no operation.
    if (n > 0 && regular) {
        record(
            {.kind = Operation::Kind::write,
             .inode = status.st_ino,
             .offset = offset,
             .bytes = std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(n))});
    }
    return n;
}

// What a crash keeps of it is what it would keep of a write of the bytes copied: those
// are read back from where they came, and recorded so.
ssize_t copy_range(int from, int to, std::size_t size) {
    if (fails_here("copy_file_range", of_fd(from) + " to " + of_fd(to))) return -1;
    struct stat status {};
    const bool regular = real().fstat(to, &status) == 0 && S_ISREG(status.st_mode);
    // Both positions are read before the copy, while they still say where it starts.
    const off_t read_at = real().lseek(from, 0, SEEK_CUR);
    const off_t written_at = real().lseek(to, 0, SEEK_CUR);
    const ssize_t n = real().copy_file_range(from, to, size);
    if (n > 0 && regular) {
        std::string bytes(static_cast<std::size_t>(n), '\0');
        // pread takes its own offset, so reading the bytes back does not disturb the position the
        // program will go on from. It is called directly and so does not count as a call.
        if (pread(from, bytes.data(), bytes.size(), read_at) == n) {
            record({.kind = Operation::Kind::write,
                    .inode = status.st_ino,
                    .offset = written_at,
                    .bytes = std::move(bytes)});
        }
    }
    return n;
}

off_t seek(int fd, off_t offset, int whence) {
    if (fails_here("lseek", of_fd(fd))) return -1;
    return real().lseek(fd, offset, whence);
}

int sync_file(int fd) {
    if (fails_here("fsync", of_fd(fd))) return -1;
    // A sync that fails is returned before anything is recorded, so a recorded sync is one the
    // system reported as done.
    const int result = real().fsync(fd);
    if (result != 0) return result;
    struct stat status {};
    real().fstat(fd, &status);
    // A directory is recorded by the path it was opened with, to be matched with the names in it.
    // A file is recorded by inode, which stays the same when it is renamed.
    if (S_ISDIR(status.st_mode)) {
        record({.kind = Operation::Kind::sync_directory, .path = of_fd(fd)});
    } else {
        record({.kind = Operation::Kind::sync_file, .inode = status.st_ino});
    }
    return result;
}

int truncate_file(int fd, off_t length) {
    if (fails_here("ftruncate", of_fd(fd))) return -1;
    const int result = real().ftruncate(fd, length);
    if (result == 0)
        record({.kind = Operation::Kind::truncate, .inode = inode_of(fd), .length = length});
    return result;
}

int status_of_fd(int fd, struct stat* status) {
    if (fails_here("fstat", of_fd(fd))) return -1;
    return real().fstat(fd, status);
}

int status_of(const char* path, struct stat* status) {
    if (fails_here("stat", path)) return -1;
    return real().stat(path, status);
}

int link_status_of(const char* path, struct stat* status) {
    if (fails_here("lstat", path)) return -1;
    return real().lstat(path, status);
}

ssize_t read_link(const char* path, char* buffer, std::size_t size) {
    if (fails_here("readlink", path)) return -1;
    return real().readlink(path, buffer, size);
}

// A new hard link is recorded as the same kind of operation as a created file: a path that now
// names an inode. lstat reads the inode of the entry itself, without following a symbolic link.
int link_file(const char* from, const char* to) {
    if (fails_here("link", std::string(from) + " -> " + to)) return -1;
    const int result = real().link(from, to);
    struct stat status {};
    if (result == 0 && real().lstat(to, &status) == 0)
        record({.kind = Operation::Kind::name, .path = plain(to), .inode = status.st_ino});
    return result;
}

// Shared by both rename entries. The name passed in keeps them apart in the log and for `always`,
// so a test can make rename_noreplace fail throughout while rename works; the recorded operation
// is the same for both.
int rename_as(int (*call)(const char*, const char*), const char* name, const char* from,
              const char* to) {
    if (fails_here(name, std::string(from) + " -> " + to)) return -1;
    const int result = call(from, to);
    if (result == 0)
        record({.kind = Operation::Kind::rename, .path = plain(from), .to = plain(to)});
    return result;
}

int rename_file(const char* from, const char* to) {
    return rename_as(real().rename, "rename", from, to);
}

int rename_noreplace(const char* from, const char* to) {
    return rename_as(real().rename_noreplace, "rename_noreplace", from, to);
}

int unlink_file(const char* path) {
    if (fails_here("unlink", path)) return -1;
    const int result = real().unlink(path);
    if (result == 0) record({.kind = Operation::Kind::unlink, .path = plain(path)});
    return result;
}

// Changes of owner and mode are logged as calls but leave no operation, as Operation has no kind
// for them.
int change_owner(int fd, uid_t owner, gid_t group) {
    if (fails_here("fchown", of_fd(fd))) return -1;
    return real().fchown(fd, owner, group);
}

int change_mode(int fd, mode_t mode) {
    if (fails_here("fchmod", of_fd(fd))) return -1;
    return real().fchmod(fd, mode);
}

int lock_file(int fd, int operation) {
    if (fails_here("flock", of_fd(fd))) return -1;
    return real().flock(fd, operation);
}

int control(int fd, int command, int argument) {
    if (fails_here("fcntl", of_fd(fd))) return -1;
    return real().fcntl(fd, command, argument);
}

ssize_t random_bytes(void* buffer, std::size_t size, unsigned flags) {
    if (fails_here("getrandom", "")) return -1;
    return real().getrandom(buffer, size, flags);
}

DIR* open_directory(const char* path) {
    if (fails_here("opendir", path)) return nullptr;
    return real().opendir(path);
}

// Null means both failure and the end of the directory. The caller can tell them apart by errno,
// which fails_here sets.
dirent* read_directory(DIR* directory) {
    if (fails_here("readdir", "")) return nullptr;
    return real().readdir(directory);
}

void* map_file(int fd, std::size_t size) {
    // A failed mapping is MAP_FAILED, as with mmap, not null.
    if (fails_here("map", of_fd(fd) + ", " + std::to_string(size) + " bytes")) return MAP_FAILED;
    return real().map(fd, size);
}

int unmap_file(void* address, std::size_t size) {
    if (fails_here("unmap", std::to_string(size) + " bytes")) return -1;
    return real().unmap(address, size);
}

// As in close_file, the stream is released even when the failure is injected, and errno is set
// again afterwards because the real closedir may change it.
int close_directory(DIR* directory) {
    if (fails_here("closedir", "")) {
        real().closedir(directory);
        errno = g_state->injection.error;
        return -1;
    }
    return real().closedir(directory);
}

}  // namespace

Calls::Calls(Injection injection) {
    // The state must exist and hold the old table before the assignment below, since from then on
    // any call through the table uses it.
    g_state = new State{.injection = injection};
    zuzidez::sys::Calls& table = zuzidez::sys::calls();
    g_state->saved = table;
    table = {
        .open = open_file,
        .close = close_file,
        .read = read_file,
        .write = write_file,
        .copy_file_range = copy_range,
        .lseek = seek,
        .fsync = sync_file,
        .ftruncate = truncate_file,
        .fstat = status_of_fd,
        .stat = status_of,
        .lstat = link_status_of,
        .readlink = read_link,
        .link = link_file,
        .rename = rename_file,
        .rename_noreplace = rename_noreplace,
        .unlink = unlink_file,
        .fchown = change_owner,
        .fchmod = change_mode,
        .flock = lock_file,
        .fcntl = control,
        .getrandom = random_bytes,
        .map = map_file,
        .unmap = unmap_file,
        .opendir = open_directory,
        .readdir = read_directory,
        .closedir = close_directory,
    };
}

Calls::~Calls() {
    // The table goes back before the state is deleted; in the other order a call in between would
    // reach freed memory.
    zuzidez::sys::calls() = g_state->saved;
    delete g_state;
    g_state = nullptr;
}

const std::vector<Made>& Calls::made() const {
    return g_state->made;
}

const std::vector<Operation>& Calls::operations() const {
    return g_state->operations;
}

bool Calls::injected() const {
    return g_state->injected;
}

// Gives one line for a trace, with just the fields its kind uses. The switch has no default, so a
// compiler that checks enum switches can point out a kind added later.
std::string describe(const Operation& o) {
    switch (o.kind) {
        case Operation::Kind::name:
            return "name " + o.path + " = inode " + std::to_string(o.inode);
        case Operation::Kind::rename:
            return "rename " + o.path + " -> " + o.to;
        case Operation::Kind::unlink:
            return "unlink " + o.path;
        case Operation::Kind::write:
            return "write inode " + std::to_string(o.inode) + " at " + std::to_string(o.offset) +
                   ", " + std::to_string(o.bytes.size()) + " bytes";
        case Operation::Kind::truncate:
            return "truncate inode " + std::to_string(o.inode) + " to " + std::to_string(o.length);
        case Operation::Kind::sync_file:
            return "fsync inode " + std::to_string(o.inode);
        case Operation::Kind::sync_directory:
            return "fsync directory " + o.path;
    }
    return "?";
}

}  // namespace injected
