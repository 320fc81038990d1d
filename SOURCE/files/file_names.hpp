// The names the writer deals in: the file KOVA.CFG stands for through its symbolic
// links, the directory it lies in, and whether a name is the operator's to write.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace zuzidez {

inline constexpr const char* kConfigFileName = "KOVA.CFG";
inline constexpr const char* kBackupFileName = "KOVA.BAK";

bool same_file(const struct stat& a, const struct stat& b);
// The same file, of the same length and time of change: nothing wrote it in between, as
// far as the file system tells.
bool unchanged(const struct stat& now, const struct stat& then);
// Whether `path` names the file open as `fd`.
bool names_file(const std::string& path, int fd);

std::string directory_of(const std::string& path);
std::string base_of(const std::string& path);

// The names a name stands for, itself first, each symbolic link followed to the next;
// false, errno set, where one of them could not be looked at: a name taken for no link
// when it is one would have the link replaced by a file.
bool link_chain(const std::string& path, std::vector<std::string>& chain);
// The file a name stands for once its symbolic links are followed, so a new file is
// made beside that one and the link stays a link. It need not exist.
bool followed(const std::string& path, std::string& target);

// Whose file a name stands for, through its links. In a directory others may write,
// with the sticky bit set, a name another user made stands for a file the operator
// never chose: the kernel's protected_symlinks, protected_regular and protected_fifos
// rules refuse such names where they are on, and so does the program, for every kind of
// file. Unknown, errno set, where a name could not be looked at.
enum class Owner { operator_s, another_user, unknown };
Owner owner_of(const std::string& path);

}  // namespace zuzidez
