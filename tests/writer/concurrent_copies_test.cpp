// Copies of the program at work side by side in one directory, as scripts: whatever
// order the system runs them in, every block a copy added is in KOVA.CFG, or in KOVA.BAK
// where a new file took the place of the one that held it; whole, once, and in the order
// its copy added them. Each round has one new file among the blocks, so KOVA.BAK is the
// one file that new file replaced and nothing can be gone for a reason of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"

namespace {

using Answers = std::vector<std::string>;

constexpr int kCopies = 8;
constexpr int kBlocksEach = 40;
constexpr int kRounds = 3;
// Blocks of the KOVA.CFG that was there before the copies: counted as copy 0's.
constexpr int kOldBlocks = 3;

// A block that names its copy and its place in the copy's order: CONF is copy*1000+k.
int conference_number(int copy, int k) {
    return copy * 1000 + k;
}
Answers block_answers(int copy, int k) {
    return {std::to_string(conference_number(copy, k)), std::to_string(copy),
            k % 2 == 0 ? "Y" : "N", std::string(1, static_cast<char>('A' + copy)),
            std::to_string(k)};
}

Answers copy_answers(int copy) {
    return new_file_answers("copy " + std::to_string(copy) + " answer ");
}

const std::string kOldHead = new_file(new_file_answers("old "));

// What a script's entry 1 says when the file it put aside as KOVA.BAK had conferences;
// nothing when it had none.
std::string kept_with(std::size_t conferences) {
    if (conferences == 0) return "";
    return "zuzidez: KOVA.CFG written: a new file; the old one, with its " +
           std::to_string(conferences) + (conferences == 1 ? " conference" : " conferences") +
           ", is KOVA.BAK\n";
}

std::string old_file() {
    std::string bytes = kOldHead;
    for (int k = 1; k <= kOldBlocks; ++k)
        bytes += conference_block(block_answers(0, k));
    return bytes;
}

// What one copy does: its blocks, and a new file before block `new_file_before` (from 1)
// when that is not 0. The new file's answers go in two parts, so the copy waits for its
// last answer inside the dialogue while the others write.
struct Copy {
    int number;
    int new_file_before = 0;
};

// The copy's input, a piece at a time, as a script that is fed slowly sends it.
std::vector<std::string> pieces_of(const Copy& copy) {
    std::vector<std::string> pieces;
    for (int k = 1; k <= kBlocksEach; ++k) {
        if (k == copy.new_file_before) {
            const Answers answers = copy_answers(copy.number);
            pieces.push_back(create_input(Answers(answers.begin(), answers.end() - 1)));
            pieces.push_back(lines_of({answers.back()}));
        }
        pieces.push_back(add_input(block_answers(copy.number, k)));
    }
    pieces.back() += "3\n";
    return pieces;
}

// A file read as the program writes it: `head`, then whole blocks, each a block some
// copy added; `fault` says where that stopped holding.
struct ReadFile {
    std::vector<int> blocks;  // conference numbers in file order
    std::string fault;
};

std::string shown(const std::string& bytes) {
    return legible(bytes.substr(0, 80));
}

ReadFile read_blocks(const std::string& name, const std::string& bytes, const std::string& head,
                     const std::map<int, std::string>& known) {
    ReadFile file;
    if (bytes.compare(0, head.size(), head) != 0) {
        file.fault = name + " does not begin with " + (head.empty() ? "a block" : "its header") +
                     ": \"" + shown(bytes) + "\"";
        return file;
    }
    const std::string opening = "\r\n" + kConferenceKeys[0];
    for (std::size_t at = head.size(); at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at + opening.size());
        const bool opens =
            bytes.compare(at, opening.size(), opening) == 0 && end != std::string::npos;
        const auto block =
            opens ? known.find(std::atoi(bytes.c_str() + at + opening.size())) : known.end();
        if (block == known.end() || bytes.compare(at, block->second.size(), block->second) != 0) {
            file.fault = name + " holds no whole block at byte " + std::to_string(at) + ": \"" +
                         shown(bytes.substr(at)) + "\"";
            return file;
        }
        file.blocks.push_back(block->first);
        at += block->second.size();
    }
    return file;
}

std::string listed(const std::vector<int>& numbers) {
    std::string out;
    for (std::size_t k = 0; k < numbers.size() && k < 12; ++k)
        out += " " + std::to_string(numbers[k]);
    if (numbers.size() > 12) out += " ...";
    return out;
}

// What a round left, against what its copies did and what the new file's maker said;
// empty when all is as it should be.
std::vector<std::string> faults_after(const std::string& directory, bool old_file_there,
                                      const Copy& maker, const std::string& maker_said) {
    std::vector<std::string> faults;
    const Files files = files_in(directory);
    for (const auto& [name, bytes] : files) {
        if (name != "KOVA.CFG" && name != "KOVA.BAK")
            faults.push_back("left in the directory: " + name);
    }
    std::map<int, std::string> known;  // every block added, by its conference number
    std::map<int, int> added;          // how many blocks each copy added
    for (int copy = old_file_there ? 0 : 1; copy <= kCopies; ++copy) {
        added[copy] = copy == 0 ? kOldBlocks : kBlocksEach;
        for (int k = 1; k <= added[copy]; ++k)
            known[conference_number(copy, k)] = conference_block(block_answers(copy, k));
    }
    const auto bytes_of = [&](const char* name) {
        const auto file = files.find(name);
        return file == files.end() ? std::string() : file->second;
    };
    const ReadFile config =
        read_blocks("KOVA.CFG", bytes_of("KOVA.CFG"), new_file(copy_answers(maker.number)), known);
    const ReadFile backup =
        read_blocks("KOVA.BAK", bytes_of("KOVA.BAK"), old_file_there ? kOldHead : "", known);
    for (const ReadFile* file : {&backup, &config}) {
        if (!file->fault.empty()) faults.push_back(file->fault);
    }
    // The maker counts the conferences of the file it put aside, which only KOVA.BAK
    // holds now.
    if (backup.fault.empty() && maker_said != kept_with(backup.blocks.size()))
        faults.push_back("copy " + std::to_string(maker.number) + " said \"" + legible(maker_said) +
                         "\" of a KOVA.BAK with " + std::to_string(backup.blocks.size()) +
                         " conferences");
    // Each copy's blocks, KOVA.BAK's then KOVA.CFG's: all it added, once, in its order.
    std::map<int, std::vector<int>> found;
    std::map<int, int> in_backup;
    for (const ReadFile* file : {&backup, &config}) {
        for (const int number : file->blocks) {
            found[number / 1000].push_back(number % 1000);
            if (file == &backup) ++in_backup[number / 1000];
        }
    }
    std::vector<int> lost;
    std::vector<int> twice;
    for (const auto& [copy, count] : added) {
        std::vector<int> order = found[copy];
        std::map<int, int> times;
        for (const int k : order)
            ++times[k];
        for (int k = 1; k <= count; ++k) {
            if (times[k] == 0) lost.push_back(conference_number(copy, k));
            if (times[k] > 1) twice.push_back(conference_number(copy, k));
        }
        if (!std::is_sorted(order.begin(), order.end()))
            faults.push_back("copy " + std::to_string(copy) +
                             "'s blocks out of its order:" + listed(order));
    }
    if (!lost.empty())
        faults.push_back(std::to_string(lost.size()) + " blocks lost:" + listed(lost));
    if (!twice.empty())
        faults.push_back(std::to_string(twice.size()) + " blocks twice:" + listed(twice));
    // What was in the file before the new one took its place is KOVA.BAK's alone: the
    // old file's blocks and those its maker added before it.
    const std::map<int, int> backed_up = {{0, old_file_there ? kOldBlocks : 0},
                                          {maker.number, maker.new_file_before - 1}};
    for (const auto& [copy, count] : backed_up) {
        if (in_backup[copy] != count)
            faults.push_back("KOVA.BAK holds " + std::to_string(in_backup[copy]) +
                             " blocks of copy " + std::to_string(copy) + ", not " +
                             std::to_string(count));
    }
    return faults;
}

// Runs the copies together: each is sent its next piece whenever it waits for input, so
// their dialogues interleave as finely as the system lets them. A copy whose new file
// comes first is started alone, and is inside that dialogue, with KOVA.CFG not yet
// there, before the others start. What the new file's maker said goes to `maker_said`.
std::vector<std::string> run_round(const std::string& directory, const std::vector<Copy>& copies,
                                   std::string& maker_said) {
    std::vector<std::string> faults;
    std::vector<std::unique_ptr<StartedProgram>> programs(copies.size());
    std::vector<std::vector<std::string>> pieces(copies.size());
    std::vector<std::size_t> sent(copies.size(), 0);
    const auto start = [&](std::size_t c) {
        pieces[c] = pieces_of(copies[c]);
        programs[c] = std::make_unique<StartedProgram>(directory);
    };
    for (std::size_t c = 0; c < copies.size(); ++c) {
        if (copies[c].new_file_before != 1) continue;
        start(c);
        programs[c]->send(pieces[c][sent[c]++]);
        if (!eventually([&] { return programs[c]->waits_for_input(); }))
            faults.push_back("copy " + std::to_string(copies[c].number) +
                             " never waited inside its new file");
    }
    for (std::size_t c = 0; c < copies.size(); ++c) {
        if (!programs[c]) start(c);
    }
    // All at the menu, or inside the new file, before any is sent more: then the new
    // file's last answer goes first, and the others' first blocks follow at once.
    if (!eventually([&] {
            return std::all_of(programs.begin(), programs.end(),
                               [](const auto& p) { return p->waits_for_input(); });
        }))
        faults.push_back("the copies never waited for their input");
    std::vector<std::size_t> order(copies.size());
    for (std::size_t c = 0; c < copies.size(); ++c)
        order[c] = c;
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t c) { return copies[c].new_file_before == 1; });
    const auto all_sent = [&] {
        for (std::size_t c = 0; c < copies.size(); ++c) {
            if (sent[c] < pieces[c].size()) return false;
        }
        return true;
    };
    const bool fed = eventually(
        [&] {
            for (const std::size_t c : order) {
                if (sent[c] < pieces[c].size() && programs[c]->waits_for_input())
                    programs[c]->send(pieces[c][sent[c]++]);
            }
            return all_sent();
        },
        std::chrono::seconds(60));
    if (!fed) faults.push_back("the copies stopped taking their input");
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const ProgramRun run = programs[c]->wait();
        const std::string copy = "copy " + std::to_string(copies[c].number);
        if (run.exit_status != 0)
            faults.push_back(copy + " ended with status " + std::to_string(run.exit_status) +
                             ", signal " + std::to_string(run.signal));
        if (copies[c].new_file_before != 0) {
            maker_said = run.errors;
        } else if (!run.errors.empty()) {
            faults.push_back(copy + " said: " + run.errors);
        }
    }
    return faults;
}

// Eight copies; in each round another of them makes the new file, before its first block
// where there was no KOVA.CFG, in the middle of its blocks where there was one.
void run_rounds(bool old_file_there) {
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TemporaryDirectory dir;
        if (old_file_there) make_files(dir.path(), {{"KOVA.CFG", old_file()}});
        std::vector<Copy> copies;
        for (int copy = 1; copy <= kCopies; ++copy)
            copies.push_back({copy});
        Copy& maker = copies[static_cast<std::size_t>((3 * round) % kCopies)];
        maker.new_file_before = old_file_there ? kBlocksEach / 2 : 1;
        std::string maker_said;
        std::vector<std::string> faults = run_round(dir.path(), copies, maker_said);
        for (const std::string& fault : faults_after(dir.path(), old_file_there, maker, maker_said))
            faults.push_back(fault);
        EXPECT_EQ(faults, std::vector<std::string>{});
    }
}

TEST(CopiesAtOnce, EightCopiesWhereThereWasNoFile) {
    run_rounds(false);
}

TEST(CopiesAtOnce, EightCopiesOverAnExistingFile) {
    run_rounds(true);
}

// A copy started while another is inside its new-file dialogue, waiting for its
// operator's answers, leaves that dialogue whole: the first's new file takes KOVA.CFG's
// place, and KOVA.BAK is the file as the second copies left it.
TEST(CopiesAtOnce, CopiesStartedWhileOneIsInsideANewFile) {
    const Answers first = new_file_answers("first ");
    const Answers second = new_file_answers("second ");
    const Answers block = block_answers(2, 1);
    const std::string old = old_file();
    const struct {
        const char* name;
        std::vector<std::string> inputs;  // one run each, one after the other
        std::string backup;
        std::vector<std::string> said;  // by each run
        std::string first_said;
    } cases[] = {
        {"two copies that only end", {"3\n", "3\n"}, old, {"", ""}, kept_with(kOldBlocks)},
        {"a copy that adds a block",
         {add_input(block) + "3\n"},
         old + conference_block(block),
         {""},
         kept_with(kOldBlocks + 1)},
        // The first's new file puts aside the second's, which has no conferences.
        {"a copy that makes a new file",
         {create_input(second) + "3\n"},
         new_file(second),
         {kept_with(kOldBlocks)},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", old}});
        StartedProgram program(dir.path());
        program.send(create_input(Answers(first.begin(), first.begin() + 4)));
        ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
        for (std::size_t k = 0; k < c.inputs.size(); ++k) {
            const ProgramRun run = run_without_terminal(c.inputs[k], dir.path());
            EXPECT_EQ(run.exit_status, 0) << c.inputs[k];
            EXPECT_EQ(run.errors, c.said[k]) << c.inputs[k];
        }
        program.send(lines_of(Answers(first.begin() + 4, first.end())) + "3\n");
        const ProgramRun run = program.wait();
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, c.first_said);
        EXPECT_EQ(files_in(dir.path()),
                  (Files{{"KOVA.CFG", new_file(first)}, {"KOVA.BAK", c.backup}}));
    }
}

}  // namespace
