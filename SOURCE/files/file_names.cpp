/*
 * Asks the file system, through sys::calls(), where a path ends up and whose names it passes on
 * the way. link_chain does the walking; followed keeps its last name, and owner_of looks at the
 * names in turn. A failed look comes back as false or Owner::unknown with the reason in errno,
 * which the caller must read before its next call.
 */
#include "file_names.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

#include "system_calls.hpp"

namespace zuzidez {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool unchanged(const struct stat& now, const struct stat& then) {
    return same_file(now, then) && now.st_size == then.st_size &&
           now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

bool names_file(const std::string& path, int fd) {
    struct stat named {};
    struct stat held {};
    return sys::calls().stat(path.c_str(), &named) == 0 && sys::calls().fstat(fd, &held) == 0 &&
           same_file(named, held);
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/KOVA.CFG" lies in "/", where substr would give an empty string; "conf/KOVA.CFG" lies in
    // "conf".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool link_chain(const std::string& path, std::vector<std::string>& chain) {
    chain = {path};
    for (int links = 0; links < 40; ++links) {
        const std::string& name = chain.back();
        struct stat status {};
        // A name that does not exist ends the chain with success, so a dangling link still yields
        // the name a new file would take.
        if (sys::calls().lstat(name.c_str(), &status) != 0) return errno == ENOENT;
        if (!S_ISLNK(status.st_mode)) return true;
        std::array<char, PATH_MAX> target;
        const ssize_t n = sys::calls().readlink(name.c_str(), target.data(), target.size());
        if (n < 0) return false;
        // readlink cuts a long target without saying so: a full buffer may hold only part of one.
        if (n == 0 || static_cast<std::size_t>(n) >= target.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(target.data(), static_cast<std::size_t>(n));
        // A relative target counts from the link's own directory: "conf/KOVA.CFG" linking to
        // "real" gives "conf/real".
        if (next[0] != '/' && name.find('/') != std::string::npos)
            next = directory_of(name) + "/" + next;
        chain.push_back(std::move(next));
    }
    // Forty names looked at, all of them links: taken for a loop.
    errno = ELOOP;
    return false;
}

bool followed(const std::string& path, std::string& target) {
    std::vector<std::string> chain;
    if (!link_chain(path, chain)) return false;
    target = chain.back();
    return true;
}

Owner owner_of(const std::string& path) {
    std::vector<std::string> chain;
    if (!link_chain(path, chain)) return Owner::unknown;
    for (const std::string& name : chain) {
        struct stat entry {};
        struct stat directory {};
        if (sys::calls().lstat(name.c_str(), &entry) != 0)
            return errno == ENOENT ? Owner::operator_s : Owner::unknown;
        if (sys::calls().stat(directory_of(name).c_str(), &directory) != 0) return Owner::unknown;
        const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
        // A name made by the directory's owner is accepted as the operator's own is.
        const bool others = entry.st_uid != ::geteuid() && entry.st_uid != directory.st_uid;
        if (shared && others) return Owner::another_user;
    }
    return Owner::operator_s;
}

}  // namespace zuzidez
