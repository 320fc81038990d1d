// The names the writer deals in: the file KOVA.CFG stands for through its symbolic
// links, the directory it lies in, and whether a name is the operator's to write.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace zuzidez {

bool same_file(const struct stat& a, const struct stat& b);
// Whether `path` names the file open as `fd`.
bool names_file(const std::string& path, int fd);

std::string directory_of(const std::string& path);
std::string base_of(const std::string& path);

// The names a name stands for, itself first, each symbolic link followed to the next.
std::vector<std::string> link_chain(std::string path);
// The file a name stands for once its symbolic links are followed, so a new file is
// made beside that one and the link stays a link. It need not exist.
std::string followed(const std::string& path);

// In a directory others may write, with the sticky bit set, a name another user made
// stands for a file the operator never chose: the kernel's protected_symlinks,
// protected_regular and protected_fifos rules refuse such names where they are on, and
// so does the program, for every kind of file.
bool names_another_users_file(const std::string& path);

}  // namespace zuzidez
