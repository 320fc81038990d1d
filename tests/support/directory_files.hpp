// A test directory's files as data: made from a table before a run and read back after
// it, so a case states the directory whole. Also the file systems some cases need: a
// tiny tmpfs for a full disk, and append-only files.
#pragma once

#include <map>
#include <string>
#include <vector>

// Name to what the entry is: a regular file's bytes, or one of the markers below.
using Files = std::map<std::string, std::string>;
inline const std::string kDirectoryEntry = "<directory>";
inline const std::string kFifoEntry = "<fifo>";
// Read back only: a device's bytes are not a file's, and reading some would never end.
inline const std::string kCharacterDeviceEntry = "<character device>";
// A symbolic link: "-> " and its target.
std::string symlink_to(const std::string& target);

void make_files(const std::string& directory, const Files& files);
// The same without the program's own files beside KOVA.CFG and KOVA.BAK (a new file
// being written, the old one's second name), named as the program names them.
Files without_own_files(Files files);
// Every entry but the dot files, which belong to the test's own machinery.
Files files_in(const std::string& directory);

// What the new-file dialogue writes for `answers` (23 of them).
std::string new_file(const std::vector<std::string>& answers);
// The lines a script types: the menu choice, then one line per answer.

// A tmpfs of `bytes` mounted on `directory` for the object's lifetime, where the system
// allows it (root, a mount namespace of one's own).
class SmallDisk {
  public:
    SmallDisk(const std::string& directory, int bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // Empty once mounted; else why not.
    const std::string& refusal() const { return refusal_; }

  private:
    std::string directory_;
    std::string refusal_;
};

// Sets or clears the append-only attribute (chattr); empty, or why it was refused.
std::string set_append_only(const std::string& path, bool on);

// Conference blocks of `length` bytes in all, as a long-used file has them.
std::string blocks_of_length(std::size_t length);
