/*
 * Turns a table of names and contents into real directory entries and reads a directory back into
 * the same form, so a test can compare two tables. Entries without comparable bytes appear as
 * markers. The rest builds expected KOVA.CFG text and sets up file system conditions, handing back
 * a refusal as text so the caller can decide what to do.
 */
#include "directory_files.hpp"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include "run_program.hpp"
#include "test_support.hpp"

namespace {

const std::string kSymlinkMark = "-> ";

const char* const kHeader =
    "; KOVA.CFG File Created By: ZUZIDEZ V1.0\r\n"
    "; ZUZIDEZ V1.0 Copyright (C) The ZUZIDEZ developers. All rights reserved.\r\n";

}  // namespace

std::string symlink_to(const std::string& target) {
    return kSymlinkMark + target;
}

void make_files(const std::string& directory, const Files& files) {
    // The map's order puts "a" before "a/b", so a directory exists by the time an entry inside it
    // is made.
    for (const auto& [name, what] : files) {
        const std::string path = directory + "/" + name;
        if (what == kDirectoryEntry) {
            std::filesystem::create_directory(path);
        } else if (what == kFifoEntry) {
            mkfifo(path.c_str(), 0666);
        } else if (what.rfind(kSymlinkMark, 0) == 0) {
            std::filesystem::create_symlink(what.substr(kSymlinkMark.size()), path);
        } else {
            write_bytes(path, what);
        }
    }
}

Files without_own_files(Files files) {
    // The whole name must match: "KOVA.CFG.zuzidez-aB3x9Z" is dropped, with or without a directory
    // in front, while a suffix of five or seven characters is kept.
    static const std::regex own(R"((.*/)?[^/]+\.zuzidez-[A-Za-z0-9]{6})");
    std::erase_if(files, [](const auto& entry) { return std::regex_match(entry.first, own); });
    return files;
}

Files files_in(const std::string& directory) {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') continue;
        const std::string path = entry.path().string();
        // Links are tested first because the checks below follow them: a link to a directory would
        // otherwise come back as a directory.
        if (entry.is_symlink()) {
            files[name] = symlink_to(std::filesystem::read_symlink(path).string());
        } else if (entry.is_directory()) {
            files[name] = kDirectoryEntry;
        } else if (entry.is_fifo()) {
            // Opening a fifo to read it would block until a writer came.
            files[name] = kFifoEntry;
        } else if (entry.is_character_file()) {
            files[name] = kCharacterDeviceEntry;
        } else {
            files[name] = read_bytes(path);
        }
    }
    return files;
}

std::string new_file(const std::vector<std::string>& answers) {
    std::string out = kHeader;
    // Answers pair with keys by position, since the tag keys repeat; fewer answers than keys would
    // read past the end.
    for (std::size_t k = 0; k < kMainKeys.size(); ++k)
        out += kMainKeys[k] + answers[k] + "\r\n";
    return out;
}

SmallDisk::SmallDisk(const std::string& directory, int bytes) : directory_(directory) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("zuzidez-test", directory.c_str(), "tmpfs", 0, options.c_str()) != 0)
        refusal_ = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    // After a refused mount there is nothing of this object's to unmount. The detach succeeds even
    // while files on the disk are still open.
    if (refusal_.empty()) umount2(directory_.c_str(), MNT_DETACH);
}

std::string set_append_only(const std::string& path, bool on) {
    const std::string command =
        std::string("chattr ") + (on ? "+a" : "-a") + " '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "chattr could not be run";
    std::string said;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        said.append(buffer, n);
    const int status = pclose(pipe);
    if (status == 0) return "";
    return "chattr " + std::string(on ? "+a" : "-a") +
           " was refused: " + (said.empty() ? "status " + std::to_string(status) : said);
}

// Conference blocks of `length` bytes in all, as a long-used file has them.
std::string blocks_of_length(std::size_t length) {
    std::string file;
    for (int n = 1; file.size() + 200 < length; ++n)
        file += conference_block({std::to_string(n), "12", "N", "A", "1"});
    // The last block makes up the exact length, padded with nines in its final answer. For 1000
    // bytes, whole blocks are added while the file is under 800, and this one fills what remains.
    // The length must be at least that of a block with empty answers, or the unsigned subtraction
    // wraps.
    const std::size_t last = length - file.size() - conference_block({"0", "", "", "", ""}).size();
    return file + conference_block({"0", "", "", "", std::string(last, '9')});
}
