// Every way of the writer with each of its system calls failed in turn, in the
// program's own process: EIO, ENOSPC, EINTR, ENOLCK, and a kill as the call is made.
// Whatever happens, the directory keeps the rule its way states (writer_paths), the run
// says what holds, and the next run leaves nothing of the program's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "SOURCE/dialogues/menu.hpp"
#include "SOURCE/files/system_calls.hpp"
#include "SOURCE/run/run.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/writer_paths.hpp"

namespace {

struct FaultKind {
    const char* name;
    injected::Fault fault;
    int error;
};

constexpr FaultKind kFaults[] = {
    {"EIO", injected::Fault::error, EIO},     {"ENOSPC", injected::Fault::error, ENOSPC},
    {"EINTR", injected::Fault::error, EINTR}, {"ENOLCK", injected::Fault::error, ENOLCK},
    {"a kill", injected::Fault::kill, 0},
};

// Calls a signal may interrupt are made again: an EINTR there changes nothing.
const std::set<std::string> kRetried = {"open", "read", "write", "fsync", "ftruncate", "flock"};

// What the fault must leave beyond the rule: a retried call or a lock where locks are not
// kept works as if nothing happened.
std::string breaks_more(const FaultKind& f, const injected::Made& call, const WriterPath& path,
                        const ChildRun& run, const std::string& directory) {
    const bool unnoticed = (f.error == EINTR && kRetried.count(call.name)) ||
                           (f.error == ENOLCK && call.name == "flock");
    if (!unnoticed) return "";
    if (run.exit_status != 0) return "the run failed: " + run.errors;
    if (read_bytes(directory + "/" + path.target) != *path.whole.back())
        return "KOVA.CFG is not the whole new file";
    return "";
}

void fail_each_call(const WriterPath& path) {
    SCOPED_TRACE(path.name);
    std::vector<injected::Made> calls;
    {
        TemporaryDirectory dir;
        make_files(dir.path(), path.before);
        const ChildRun plain = run_in_child(path, dir.path());
        ASSERT_EQ(plain.exit_status, 0) << plain.errors;
        ASSERT_EQ(breaks_the_rule(path, files_in(dir.path()), dir.path(), plain, false), "");
        calls = plain.made;
    }
    ASSERT_FALSE(calls.empty());
    ::testing::Test::RecordProperty(std::string(path.name) + ": calls",
                                    static_cast<int>(calls.size()));
    for (std::size_t at = 0; at < calls.size(); ++at) {
        for (const FaultKind& f : kFaults) {
            const std::string where = std::string(f.name) + " at call " + std::to_string(at) +
                                      ", " + calls[at].name + "(" + calls[at].what + ")";
            SCOPED_TRACE(where);
            TemporaryDirectory dir;
            make_files(dir.path(), path.before);
            const ChildRun run = run_in_child(path, dir.path(), {at, f.fault, f.error});
            const bool killed = f.fault == injected::Fault::kill;
            if (killed) {
                EXPECT_EQ(run.signal, SIGKILL);
            }
            const Files after = files_in(dir.path());
            EXPECT_EQ(breaks_the_rule(path, after, dir.path(), run, killed), "");
            EXPECT_EQ(breaks_more(f, calls[at], path, run, dir.path()), "");
            // Whatever the fault left of the program's own, the next run removes, and
            // nothing else.
            const ChildRun next = run_again(dir.path());
            EXPECT_EQ(next.exit_status, 0) << next.errors;
            EXPECT_EQ(files_in(dir.path()), without_own_files(after));
            if (path.target != "KOVA.CFG") {
                const std::string sub = dir.path() + "/sub";
                EXPECT_EQ(files_in(sub), without_own_files(files_in(sub)));
            }
            if (::testing::Test::HasFailure()) return;  // one fault's story is enough
        }
    }
}

TEST(WriterFaults, EveryCallOfEveryWayFailedOrKilled) {
    for (const WriterPath& path : writer_paths())
        fail_each_call(path);
}

// Where the file system keeps no locks (NFS without its lock daemon), every flock fails
// with ENOLCK: each way works as without locks, makes no file over and over, and leaves
// nothing behind.
TEST(WriterFaults, NoLocksAtAll) {
    for (const WriterPath& path : writer_paths()) {
        SCOPED_TRACE(path.name);
        TemporaryDirectory dir;
        make_files(dir.path(), path.before);
        const ChildRun run = run_in_child(path, dir.path(), {.error = ENOLCK, .always = "flock"});
        EXPECT_EQ(run.exit_status, 0) << run.errors;
        EXPECT_EQ(breaks_the_rule(path, files_in(dir.path()), dir.path(), run, false), "");
        EXPECT_LT(run.made.size(), 400u) << "a loop of calls";
    }
}

// Where the kernel cannot copy between two files (another file system on an older
// kernel, a file system without it), the bytes of a file written in place are copied
// through the program instead, and every way works as before.
TEST(WriterFaults, NoCopyInTheKernel) {
    for (const int error : {EXDEV, ENOSYS, EOPNOTSUPP, EINVAL}) {
        for (const WriterPath& path : writer_paths()) {
            SCOPED_TRACE(std::string(path.name) + ", copy_file_range failing with " +
                         std::to_string(error));
            TemporaryDirectory dir;
            make_files(dir.path(), path.before);
            const ChildRun run =
                run_in_child(path, dir.path(), {.error = error, .always = "copy_file_range"});
            EXPECT_EQ(run.exit_status, 0) << run.errors;
            EXPECT_EQ(breaks_the_rule(path, files_in(dir.path()), dir.path(), run, false), "");
        }
    }
}

// A script's blocks go on with the file the run holds locked from the block before, but
// only while KOVA.CFG still names it: a program that ignores the lock and puts another
// file in its place right after a block was appended gets the next block in that file.
TEST(ScriptBlocks, AFilePutInPlaceWhileTheLockIsHeldTakesTheNextBlock) {
    const std::vector<std::string> first = {"1", "12", "N", "A", "1"};
    const std::vector<std::string> second = {"2", "22", "Y", "B", "200"};
    const std::string put_in_place = conference_block({"9", "90", "N", "Z", "9"});
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", ""}, {"KOVA.NEW", put_in_place}});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(2);
        // After the first write of a block, before the program reads on.
        zuzidez::sys::calls().write = [](int fd, const void* bytes, std::size_t size) {
            const ssize_t written = zuzidez::sys::real_calls().write(fd, bytes, size);
            static bool put = false;
            if (!put && written > 0) put = std::rename("KOVA.NEW", "KOVA.CFG") == 0;
            return written;
        };
        const std::string input = add_input(first) + add_input(second) + "3\n";
        std::size_t at = 0;
        zuzidez::Run run{console::Console::unattended([&](char* buffer, std::size_t size) {
            const std::size_t n = std::min(size, input.size() - at);
            input.copy(buffer, n, at);
            at += n;
            return static_cast<std::ptrdiff_t>(n);
        })};
        _exit(zuzidez::menu_loop(run));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", put_in_place + conference_block(second)}}));
}

}  // namespace
