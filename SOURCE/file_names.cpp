#include "file_names.hpp"

#include <unistd.h>

#include <array>
#include <climits>

#include "system_calls.hpp"

namespace zuzidez {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> link_chain(std::string path) {
    std::vector<std::string> chain{path};
    for (int links = 0; links < 40; ++links) {
        struct stat status {};
        if (sys::calls().lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        std::array<char, PATH_MAX> target;
        const ssize_t n = sys::calls().readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
        std::string next(target.data(), static_cast<std::size_t>(n));
        if (next[0] != '/' && path.find('/') != std::string::npos)
            next = directory_of(path) + "/" + next;
        path = std::move(next);
        chain.push_back(path);
    }
    return chain;
}

std::string followed(const std::string& path) {
    return link_chain(path).back();
}

bool names_another_users_file(const std::string& path) {
    for (const std::string& name : link_chain(path)) {
        struct stat entry {};
        struct stat directory {};
        if (sys::calls().lstat(name.c_str(), &entry) != 0 ||
            sys::calls().stat(directory_of(name).c_str(), &directory) != 0)
            return false;
        const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
        const bool others = entry.st_uid != ::geteuid() && entry.st_uid != directory.st_uid;
        if (shared && others) return true;
    }
    return false;
}

}  // namespace zuzidez
