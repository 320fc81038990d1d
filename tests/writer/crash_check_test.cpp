// A power cut at any point of each way of the writer. The file-system operations a
// successful run makes are replayed, up to each point, in a fresh directory: those a
// later fsync brought to disk kept, the others kept or lost as a crash may leave them
// (none, all, each alone, all but each, each prefix, and the appends that reached the
// file's length but not its blocks), the writes to one file in the order they were
// made. Every such directory keeps the rule of its way
// (writer_paths), and the next run removes what is the program's own and nothing else;
// a torn tail is the one thing allowed beyond the rule, and the next block cuts it off.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/writer_paths.hpp"

namespace {

using injected::Operation;
using Kind = Operation::Kind;

// A directory as the disk holds it: regular files' names to inodes and inodes to bytes
// (an inode may outlive its names, or have none yet); the directories and symbolic links
// the program never changes are made again as they were.
struct Disk {
    std::map<std::string, ino_t> names;
    std::map<ino_t, std::string> bytes;
    Files fixed;
};

// Every entry under `directory`, its subdirectories' named "sub/name", as files_in has
// them.
Files tree(const std::string& directory, const std::string& prefix = "") {
    Files all;
    for (const auto& [name, what] : files_in(directory + "/" + prefix)) {
        all[prefix + name] = what;
        if (what == kDirectoryEntry) all.merge(tree(directory, prefix + name + "/"));
    }
    return all;
}

// The directory as it is, with the inode numbers the program's operations name.
Disk read_disk(const std::string& directory) {
    Disk disk;
    for (const auto& [name, what] : tree(directory)) {
        struct stat status {};
        if (::lstat((directory + "/" + name).c_str(), &status) != 0) continue;
        if (S_ISREG(status.st_mode)) {
            disk.names[name] = status.st_ino;
            disk.bytes[status.st_ino] = what;
        } else {
            disk.fixed[name] = what;
        }
    }
    return disk;
}

Files files_of(const Disk& disk) {
    Files files = disk.fixed;
    for (const auto& [name, inode] : disk.names)
        files[name] = disk.bytes.at(inode);
    return files;
}

// Which of the names share an inode, as the first name of each.
std::map<std::string, std::string> links_of(const Disk& disk) {
    std::map<ino_t, std::string> first;
    std::map<std::string, std::string> links;
    for (const auto& [name, inode] : disk.names)
        links[name] = first.emplace(inode, name).first->second;
    return links;
}

// What a crash keeps of one operation.
enum class Kept {
    lost,
    kept,
    length_only,  // an append whose new length reached the disk, its blocks not: NULs
};

void apply(Disk& disk, const Operation& o, Kept kept) {
    switch (o.kind) {
        case Kind::name:
            disk.bytes.try_emplace(o.inode);
            disk.names[o.path] = o.inode;
            return;
        case Kind::rename: {
            const auto from = disk.names.find(o.path);
            if (from == disk.names.end()) return;  // its name never reached the disk
            const ino_t inode = from->second;
            const auto to = disk.names.find(o.to);
            // Between two names of one file a rename does nothing.
            if (to != disk.names.end() && to->second == inode) return;
            disk.names.erase(from);
            disk.names[o.to] = inode;
            return;
        }
        case Kind::unlink:
            disk.names.erase(o.path);
            return;
        case Kind::write: {
            std::string& bytes = disk.bytes[o.inode];
            const std::size_t at = static_cast<std::size_t>(o.offset);
            const std::size_t end = at + o.bytes.size();
            const std::size_t length = bytes.size();
            if (bytes.size() < end) bytes.resize(end, '\0');
            bytes.replace(at, o.bytes.size(), o.bytes);
            if (kept == Kept::length_only && end > length) {
                const std::size_t grown = std::max(length, at);
                bytes.replace(grown, end - grown, end - grown, '\0');
            }
            return;
        }
        case Kind::truncate:
            disk.bytes[o.inode].resize(static_cast<std::size_t>(o.length), '\0');
            return;
        case Kind::sync_file:
        case Kind::sync_directory:
            return;
    }
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string plain_directory(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path.empty() ? "." : path;
}

// Whether operation `i` is on disk once the first `k` are made: a later fsync of its
// inode, or of the directory of each name it changes, came before the cut.
bool brought_to_disk(const std::vector<Operation>& ops, std::size_t i, std::size_t k) {
    const Operation& o = ops[i];
    std::set<std::string> unsynced;
    switch (o.kind) {
        case Kind::write:
        case Kind::truncate:
            for (std::size_t j = i + 1; j < k; ++j) {
                if (ops[j].kind == Kind::sync_file && ops[j].inode == o.inode) return true;
            }
            return false;
        case Kind::rename:
            unsynced = {directory_of(o.path), directory_of(o.to)};
            break;
        case Kind::name:
        case Kind::unlink:
            unsynced = {directory_of(o.path)};
            break;
        case Kind::sync_file:
        case Kind::sync_directory:
            return true;
    }
    for (std::size_t j = i + 1; j < k && !unsynced.empty(); ++j) {
        if (ops[j].kind == Kind::sync_directory) unsynced.erase(plain_directory(ops[j].path));
    }
    return unsynced.empty();
}

// The writes to one file reach the disk in the order they were made: a later block is
// kept only with every earlier one, and once one is kept as its length alone (NULs)
// so are those after it. That is the one order the check takes from the file system
// (ext4's data=ordered keeps an append's length before its bytes, never a later block
// before an earlier one); names and files apart from each other persist in any order.
// A script's blocks, written one after another while its input is at hand, are synced
// together at the next pause: without that order only a sync after every block would
// keep a block lost in the middle of the file from leaving a hole of NULs there.
std::vector<Kept> in_the_order_of_each_file(const std::vector<Operation>& ops,
                                            std::vector<Kept> choice) {
    std::map<ino_t, Kept> most;  // what the writes to a file before this one allow
    for (std::size_t i = 0; i < choice.size(); ++i) {
        if (ops[i].kind != Kind::write) continue;
        const auto before = most.find(ops[i].inode);
        if (before != most.end()) {
            if (before->second == Kept::lost) choice[i] = Kept::lost;
            if (before->second == Kept::length_only && choice[i] == Kept::kept)
                choice[i] = Kept::length_only;
        }
        most[ops[i].inode] = choice[i];
    }
    return choice;
}

// What a cut after the first `k` operations may keep of them, one choice an operation.
std::vector<std::vector<Kept>> crash_choices(const std::vector<Operation>& ops, std::size_t k) {
    std::vector<Kept> durable(k, Kept::lost);
    std::vector<std::size_t> unsynced;
    for (std::size_t i = 0; i < k; ++i) {
        if (brought_to_disk(ops, i, k)) {
            durable[i] = Kept::kept;
        } else {
            unsynced.push_back(i);
        }
    }
    std::set<std::vector<Kept>> choices;
    const auto keeping = [&](const std::function<bool(std::size_t)>& kept_of) {
        std::vector<Kept> choice = durable;
        for (std::size_t n = 0; n < unsynced.size(); ++n) {
            if (kept_of(n)) choice[unsynced[n]] = Kept::kept;
        }
        choices.insert(in_the_order_of_each_file(ops, choice));
    };
    for (std::size_t prefix = 0; prefix <= unsynced.size(); ++prefix)
        keeping([&](std::size_t n) { return n < prefix; });  // none, each prefix, all
    for (std::size_t one = 0; one < unsynced.size(); ++one) {
        keeping([&](std::size_t n) { return n == one; });
        keeping([&](std::size_t n) { return n != one; });
    }
    // ext4's data=ordered: every operation, each append's new length but not its blocks.
    std::vector<Kept> appends_cut = durable;
    for (const std::size_t i : unsynced)
        appends_cut[i] = ops[i].kind == Kind::write ? Kept::length_only : Kept::kept;
    choices.insert(in_the_order_of_each_file(ops, appends_cut));
    // And the same with the first unsynced blocks whole, the rest their length alone.
    for (std::size_t whole = 0; whole < unsynced.size(); ++whole) {
        std::vector<Kept> choice = appends_cut;
        for (std::size_t n = 0; n <= whole; ++n)
            choice[unsynced[n]] = Kept::kept;
        choices.insert(in_the_order_of_each_file(ops, choice));
    }
    return {choices.begin(), choices.end()};
}

std::string described(const std::vector<Operation>& ops, const std::vector<Kept>& choice) {
    std::string kept;
    std::string lost;
    for (std::size_t i = 0; i < choice.size(); ++i) {
        if (ops[i].kind == Kind::sync_file || ops[i].kind == Kind::sync_directory) continue;
        std::string& list = choice[i] == Kept::lost ? lost : kept;
        list += "\n    " + injected::describe(ops[i]);
        if (choice[i] == Kept::length_only) list += " (its length only: NULs)";
    }
    return "persisted:" + (kept.empty() ? std::string(" nothing") : kept) +
           "\n  lost:" + (lost.empty() ? std::string(" nothing") : lost);
}

// The state as a value: names, which share an inode, and the bytes.
std::string key_of(const Disk& disk) {
    std::string key;
    for (const auto& [name, first] : links_of(disk)) {
        const std::string& bytes = disk.bytes.at(disk.names.at(name));
        key += name + '\0' + first + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    }
    return key;
}

// Empty once `disk` is made in `directory`; else what failed.
std::string make_disk(const Disk& disk, const std::string& directory) {
    std::error_code error;
    for (const auto& [name, what] : disk.fixed) {
        if (what == kDirectoryEntry)
            std::filesystem::create_directories(directory + "/" + name, error);
    }
    Files links;
    for (const auto& [name, what] : disk.fixed) {
        if (what != kDirectoryEntry) links[name] = what;
    }
    make_files(directory, links);
    for (const auto& [name, first] : links_of(disk)) {
        const std::string path = directory + "/" + name;
        if (name == first) {
            write_bytes(path, disk.bytes.at(disk.names.at(name)));
        } else if (::link((directory + "/" + first).c_str(), path.c_str()) != 0) {
            return "cannot link " + name + " to " + first;
        }
    }
    if (files_of(disk) != tree(directory)) return "the directory is not the state made";
    return "";
}

// The NUL bytes a power cut left after the target's last whole line, where what
// precedes them is a whole state of the way; 0 when there are none.
std::size_t torn_tail(const WriterPath& path, const Disk& disk) {
    const auto name = disk.names.find(path.target);
    if (name == disk.names.end()) return 0;
    const std::string& bytes = disk.bytes.at(name->second);
    const std::size_t end = bytes.find_last_not_of('\0') + 1;  // 0 for NULs alone
    const std::string whole_lines = bytes.substr(0, end);
    const bool whole = std::find(path.whole.begin(), path.whole.end(),
                                 std::optional<std::string>(whole_lines)) != path.whole.end();
    return end < bytes.size() && whole_lines.ends_with("\r\n") && whole ? bytes.size() - end : 0;
}

const std::vector<std::string> kNextBlock = {"9", "90", "N", "Z", "900"};

std::string torn_tail_notice(std::size_t nuls) {
    return "KOVA.CFG ended in " + std::to_string(nuls) +
           " NUL bytes after its last whole line, as an append cut short by a power cut "
           "leaves it; they are cut off";
}

// Why the state `disk` fails; empty when it keeps the rule and the next runs clean up.
std::string check_state(const WriterPath& path, const Disk& disk) {
    TemporaryDirectory dir;
    const std::string made = make_disk(disk, dir.path());
    if (!made.empty()) return made;
    const std::string target = dir.file(path.target);
    const auto named = disk.names.find(path.target);
    const std::string bytes = named == disk.names.end() ? "" : disk.bytes.at(named->second);
    const std::size_t nuls = torn_tail(path, disk);
    // The rule holds of a torn file's whole lines; its tail is the next block's to cut.
    const off_t whole_lines = static_cast<off_t>(bytes.size() - nuls);
    if (nuls > 0 && ::truncate(target.c_str(), whole_lines) != 0)
        return "cannot cut the torn tail for the rule";
    const std::string broken =
        breaks_the_rule(path, files_in(dir.path()), dir.path(), ChildRun{}, /*killed=*/true);
    if (!broken.empty()) return "the rule: " + broken;
    if (nuls > 0 && ::truncate(target.c_str(), static_cast<off_t>(bytes.size())) != 0)
        return "cannot put the torn tail back";

    const Files left = tree(dir.path());
    const ChildRun next = run_again(dir.path());
    if (next.exit_status != 0)
        return "the next run exited " + std::to_string(next.exit_status) + ": " + next.errors;
    if (tree(dir.path()) != without_own_files(left))
        return "the next run did not leave the files as they were without the program's own";
    if (nuls == 0) return "";

    const ChildRun block = run_again(dir.path(), add_input(kNextBlock) + "3\n");
    if (block.exit_status != 0)
        return "the next block's run exited " + std::to_string(block.exit_status) + ": " +
               block.errors;
    const std::string expected =
        bytes.substr(0, bytes.size() - nuls) + conference_block(kNextBlock);
    if (read_bytes(target) != expected)
        return "the next block did not follow the whole lines, the NULs cut off";
    if (block.errors.find(torn_tail_notice(nuls)) == std::string::npos)
        return "the next block's run did not say it cut " + std::to_string(nuls) +
               " NUL bytes: " + block.errors;
    return "";
}

class EveryPowerCut : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryPowerCut, KeepsTheRuleAndTheNextRunCleansUp) {
    const WriterPath& path = writer_paths()[GetParam()];
    Disk before;
    ChildRun run;
    {
        TemporaryDirectory dir;
        make_files(dir.path(), path.before);
        // The second name a file written in place has, made before the inodes are read
        // (run_in_child keeps one that is there).
        if (path.in_place) {
            ASSERT_EQ(::link(dir.file("KOVA.CFG").c_str(), dir.file("other.cfg").c_str()), 0);
        }
        before = read_disk(dir.path());
        run = run_in_child(path, dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.errors;
        ASSERT_EQ(breaks_the_rule(path, files_in(dir.path()), dir.path(), run, false), "");
        ASSERT_FALSE(run.operations.empty());
        // The replay is true to the disk: every operation applied gives the directory
        // the run left, its hard links too.
        Disk replayed = before;
        for (const Operation& o : run.operations)
            apply(replayed, o, Kept::kept);
        const Disk after = read_disk(dir.path());
        ASSERT_EQ(files_of(replayed), files_of(after));
        ASSERT_EQ(replayed.names, after.names);
    }
    const std::vector<Operation>& ops = run.operations;

    std::set<std::string> seen;
    std::size_t states = 0;
    std::size_t torn = 0;
    std::size_t broken = 0;
    for (std::size_t k = 0; k <= ops.size(); ++k) {
        for (const std::vector<Kept>& choice : crash_choices(ops, k)) {
            Disk disk = before;
            for (std::size_t i = 0; i < k; ++i) {
                if (choice[i] != Kept::lost) apply(disk, ops[i], choice[i]);
            }
            if (!seen.insert(key_of(disk)).second) continue;
            ++states;
            if (torn_tail(path, disk) > 0) ++torn;
            const std::string why = check_state(path, disk);
            if (why.empty()) continue;
            // A few broken states tell the story; the rest are counted.
            if (++broken <= 3) {
                ADD_FAILURE() << path.name << ": a power cut after " << k << " of " << ops.size()
                              << " operations"
                              << (k > 0 ? " (the last " + injected::describe(ops[k - 1]) + ")"
                                        : std::string())
                              << "\n  " << described(ops, choice) << "\n  breaks it: " << why;
            }
        }
    }
    EXPECT_EQ(broken, 0u) << path.name << ": " << broken << " of " << states << " states broken";
    RecordProperty("states", static_cast<int>(states));
    RecordProperty("torn_tails", static_cast<int>(torn));
    // An appended block cut by a power cut leaves a torn tail among the states: the
    // check of what the next block does with it is made.
    if (path.input.starts_with("2\n")) {
        EXPECT_GT(torn, 0u) << path.name;
    }
}

std::string test_name(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (const char c : std::string(writer_paths()[info.param].name)) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

INSTANTIATE_TEST_SUITE_P(Ways, EveryPowerCut,
                         ::testing::Range<std::size_t>(0, writer_paths().size()), test_name);

}  // namespace
