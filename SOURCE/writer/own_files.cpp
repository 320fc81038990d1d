/*
 * Makes, recognises and removes the temporary files a run keeps beside the file it writes.
 * Creation and linking draw random names from one helper, and the sweep for leftovers matches
 * names of that same shape, so the two must change together. A file's flock tells a live run's
 * file from a dead one's, which is why a new file is locked as soon as it is made and its
 * descriptor is handed on still open.
 */
#include "own_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>

#include "SOURCE/files/file_io.hpp"
#include "SOURCE/files/file_names.hpp"
#include "console/process/process_signals.hpp"

namespace zuzidez {
namespace {

constexpr std::size_t kOwnSuffixLength = 6;
constexpr std::string_view kOwnSuffixLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Past this many names taken, something else makes them: the call's error is reported.
constexpr int kNamesToTry = 100;

std::string own_name(const std::string& directory, std::string_view base) {
    std::array<unsigned char, kOwnSuffixLength> random{};
    if (sys::calls().getrandom(random.data(), random.size(), 0) !=
        static_cast<ssize_t>(random.size())) {
        // Few systems lack it; the name is tried, and another taken if it exists.
        for (std::size_t k = 0; k < random.size(); ++k)
            random[k] = static_cast<unsigned char>(::getpid() * 31 + k * 17 + std::clock());
    }
    std::string name = directory + "/";
    name += base;
    name += kOwnFileInfix;
    // The remainder picks a letter: byte 200 gives 200 % 62 = 14, the letter O. The slight bias
    // does no harm, since O_EXCL or link() settles whether the name is free.
    for (const unsigned char r : random)
        name += kOwnSuffixLetters[r % kOwnSuffixLetters.size()];
    return name;
}

// On false, `taken_meanwhile` tells the caller which case it is: true means try another name,
// false means give up with errno as the failed call left it.
bool locked_or_unlockable(int fd, bool& taken_meanwhile) {
    taken_meanwhile = false;
    if (retried([&] { return sys::calls().flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        if (errno == EWOULDBLOCK) {
            taken_meanwhile = true;  // a run removing leftovers holds it, and removes it
            return false;
        }
        return no_locks_here(errno);
    }
    struct stat status {};
    if (sys::calls().fstat(fd, &status) != 0) return false;
    taken_meanwhile = status.st_nlink == 0;  // removed between its open and its lock
    return !taken_meanwhile;
}

void remove_leftovers_in(const std::string& directory, std::string_view base) {
    DIR* dir = sys::calls().opendir(directory.c_str());
    if (!dir) return;
    bool synced = false;
    while (const dirent* entry = sys::calls().readdir(dir)) {
        if (!is_own_name(entry->d_name, base)) continue;
        const std::string path = directory + "/" + entry->d_name;
        // O_NONBLOCK keeps a FIFO that happens to bear such a name from hanging the open, and
        // O_NOFOLLOW refuses a symbolic link.
        const Descriptor fd(sys::calls().open(
            path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
        struct stat status {};
        if (fd.get() < 0 || sys::calls().fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (sys::calls().flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a running copy's
        // unlink() goes by name, so the name must still lead to the file just locked; it may have
        // been renamed or replaced since the open.
        struct stat named {};
        if (sys::calls().lstat(path.c_str(), &named) != 0 || !same_file(named, status)) continue;
        // A killed run may have renamed its new file into place just before: that rename
        // reaches the disk before the old file's last name goes.
        int error = 0;
        if (!synced) synced = sync_directory(directory, error);
        sys::calls().unlink(path.c_str());
    }
    sys::calls().closedir(dir);
}

}  // namespace

// The exact length is checked first, which keeps both substr() calls in range: for KOVA.BAK it is
// 8 + 9 + 6 = 23 characters.
bool is_own_name(std::string_view name, std::string_view base) {
    if (name.size() != base.size() + kOwnFileInfix.size() + kOwnSuffixLength ||
        !name.starts_with(base) || name.substr(base.size(), kOwnFileInfix.size()) != kOwnFileInfix)
        return false;
    return name.substr(base.size() + kOwnFileInfix.size()).find_first_not_of(kOwnSuffixLetters) ==
           std::string_view::npos;
}

int create_own_file(const std::string& directory, const std::string& base, mode_t mode,
                    std::string& path) {
    for (int tries = 0; tries < kNamesToTry; ++tries) {
        path = own_name(directory, base);
        Descriptor fd(retried([&] {
            return sys::calls().open(path.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        }));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        bool taken_meanwhile = false;
        if (locked_or_unlockable(fd.get(), taken_meanwhile)) return fd.release();
        if (taken_meanwhile) continue;
        // unlink() may overwrite errno, and the caller needs the lock's error.
        const int error = errno;
        sys::calls().unlink(path.c_str());
        errno = error;
        return -1;
    }
    return -1;
}

// No lock is taken here: flock belongs to the file, not the name, so the one held on the target
// covers this name too. An error other than EEXIST, such as a link across file systems, ends the
// tries at once, and the empty path says nothing was made.
bool link_own_name(const std::string& target, const std::string& base, std::string& path) {
    for (int tries = 0; tries < kNamesToTry; ++tries) {
        path = own_name(".", base);
        if (sys::calls().link(target.c_str(), path.c_str()) == 0) return true;
        if (errno != EEXIST) break;
    }
    path.clear();
    return false;
}

// `named_fd` is the file `path` should name; if it is also `fd`, it stays open for the caller.
void remove_own_file(undo::Slot slot, const std::string& path, int& fd, int named_fd) {
    // Nothing made, nothing to hold the signals back for: a batch's every block passes here.
    if (path.empty()) {
        if (fd >= 0 && fd != named_fd) close_descriptor(fd);
        return;
    }
    console::signals::SignalBlock block;
    if (named_fd >= 0 && names_file(path, named_fd)) sys::calls().unlink(path.c_str());
    undo::forget(slot);
    // Closed only after the unlink, so the lock outlasts the name.
    if (fd >= 0 && fd != named_fd) close_descriptor(fd);
}

void remove_leftovers() {
    std::string target;
    if (followed(kConfigFileName, target))
        remove_leftovers_in(directory_of(target), base_of(target));
    remove_leftovers_in(".", kBackupFileName);
}

}  // namespace zuzidez
