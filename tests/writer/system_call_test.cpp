// KOVA.CFG at every system call: the program traced by strace, the calls that make a
// new file durable checked for their order, and a failure or SIGKILL injected at each
// call on the directory's files in turn. Whatever happens, KOVA.CFG is the whole old
// file or the whole new one, and the next run leaves nothing of the program's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"

namespace {

using Answers = std::vector<std::string>;

const Answers kNew = new_file_answers("new ");
const Answers kConference = {"1", "12", "N", "A", "1"};
const std::string kOld =
    new_file(new_file_answers("old ")) + conference_block({"7", "70", "Y", "Q", "700"});
const std::string kOlderBackup = "OLDER BACKUP\r\n";
// What a script says once entry 1 has moved kOld, and its one conference, into KOVA.BAK;
// without the count where KOVA.BAK could not be read again to count them.
const std::vector<std::string> kOldMovedAside = {
    "zuzidez: KOVA.CFG written: a new file; the old one, with its 1 conference, is KOVA.BAK\n",
    "zuzidez: KOVA.CFG written: a new file; the old one is KOVA.BAK\n"};

// The calls that touch the directory's files, KOVA.CFG's lock included.
const std::string kCalls =
    "openat,read,write,fsync,fdatasync,link,linkat,rename,renameat,renameat2,unlink,unlinkat,"
    "ftruncate,fchown,fchmod,flock,close,getdents64,copy_file_range";

struct Call {
    std::string name;
    std::string line;
    int occurrence;  // counted from 1 among the calls of its name, as strace's when= counts
};

struct TracedRun {
    ProgramRun run;
    std::string errors;
    std::vector<Call> calls;  // those on the directory's files alone
};

TracedRun traced(const std::string& directory, const std::string& input,
                 const std::string& inject = "", const std::string& arguments = "") {
    write_bytes(directory + "/.input", input);
    // LeakSanitizer cannot work under a tracer; the rest of a sanitized build can.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 exec strace -qq -y -o .trace -e trace=" + kCalls +
        (inject.empty() ? "" : " -e inject=" + inject) + " \"$ZUZIDEZ\" " + arguments +
        " < .input > /dev/null 2> .errors";
    TracedRun t;
    t.run = run_shell(command, directory);
    t.errors = read_bytes(directory + "/.errors");
    std::ifstream trace(directory + "/.trace");
    std::map<std::string, int> seen;
    // A call on a descriptor of the directory or one of its files, or naming one.
    std::map<std::string, std::regex> on_the_directory;
    for (std::string line; std::getline(trace, line);) {
        const std::size_t open = line.find('(');
        // "+++ killed by SIGKILL +++" and the like are no calls.
        if (open == std::string::npos ||
            !std::regex_match(line.substr(0, open), std::regex("\\w+")))
            continue;
        const std::string name = line.substr(0, open);
        const int occurrence = ++seen[name];
        if (on_the_directory.count(name) == 0) {
            on_the_directory[name] = std::regex("^" + name + R"re(\((\d+<)re" + directory +
                                                R"re([/>]|.*"(KOVA[^"]*|\.)"))re");
        }
        // The dot files are the test's own: its input, its trace.
        if (std::regex_search(line, on_the_directory[name]) &&
            line.find("<" + directory + "/.") == std::string::npos)
            t.calls.push_back({name, line, occurrence});
    }
    return t;
}

bool strace_runs() {
    return std::system("strace -qq -o /dev/null true 2>/dev/null") == 0;
}

// The first call at or after `from` whose line matches `pattern`; -1 if none.
int find_call(const std::vector<Call>& calls, const std::string& pattern, int from = 0) {
    const std::regex re(pattern);
    for (int k = std::max(from, 0); k < static_cast<int>(calls.size()); ++k) {
        if (std::regex_search(calls[static_cast<std::size_t>(k)].line, re)) return k;
    }
    return -1;
}

int last_call(const std::vector<Call>& calls, const std::string& pattern) {
    int found = -1;
    for (int k = find_call(calls, pattern); k >= 0; k = find_call(calls, pattern, k + 1))
        found = k;
    return found;
}

std::string listing(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& c : calls)
        text += c.line + "\n";
    return text;
}

// Write, sync the file, give the old one a second name, rename the new one onto
// KOVA.CFG, sync the directory, and only then the old one onto KOVA.BAK, and sync again:
// a sync left out or moved before the write it must follow fails here, and so does
// KOVA.BAK named before KOVA.CFG is the new file on disk, when a cut could leave the two
// names one file.
TEST(SystemCalls, ANewFileIsOnDiskBeforeItTakesTheName) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlderBackup}});
    const TracedRun t = traced(dir.path(), create_input(kNew) + "3\n");
    ASSERT_EQ(t.run.exit_status, 0) << t.errors;
    const std::vector<Call>& c = t.calls;
    const std::string new_file_fd = R"(\d+<[^>]*/KOVA\.CFG\.zuzidez-\w{6}>)";
    const int linked = find_call(c, R"(^link\("KOVA\.CFG", "\./KOVA\.BAK\.zuzidez-\w{6}"\))");
    const int written = last_call(c, "^write\\(" + new_file_fd);
    const int synced = find_call(c, "^fsync\\(" + new_file_fd, written);
    const int backup =
        find_call(c, R"(^rename\("\./KOVA\.BAK\.zuzidez-\w{6}", "KOVA\.BAK"\)\s+= 0)");
    const int renamed =
        find_call(c, R"(^rename\("\./KOVA\.CFG\.zuzidez-\w{6}", "KOVA\.CFG"\)\s+= 0)");
    const int directory_synced =
        find_call(c, "^fsync\\(\\d+<" + dir.path() + ">\\)\\s+= 0", renamed);
    SCOPED_TRACE(listing(c));
    const int directory_synced_again =
        find_call(c, "^fsync\\(\\d+<" + dir.path() + ">\\)\\s+= 0", backup);
    ASSERT_GE(linked, 0);
    ASSERT_GE(written, 0);
    EXPECT_GT(synced, written);
    EXPECT_GT(renamed, synced);
    EXPECT_GT(renamed, linked);
    EXPECT_GT(directory_synced, renamed);
    EXPECT_GT(backup, directory_synced);
    EXPECT_GT(directory_synced_again, backup);
    EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOld}}));
    EXPECT_EQ(t.errors, kOldMovedAside.front());
}

// A file with a second name is written in place: the copy kept for KOVA.BAK is on disk,
// and named KOVA.BAK on disk, before the file is cut and written.
TEST(SystemCalls, AFileWrittenInPlaceIsKeptByASyncedCopy) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    ASSERT_EQ(link(dir.file("KOVA.CFG").c_str(), dir.file("other.cfg").c_str()), 0);
    const TracedRun t = traced(dir.path(), create_input(kNew) + "3\n");
    ASSERT_EQ(t.run.exit_status, 0) << t.errors;
    const std::vector<Call>& c = t.calls;
    SCOPED_TRACE(listing(c));
    const std::string copy_fd = R"(\d+<[^>]*/KOVA\.BAK\.zuzidez-\w{6}>)";
    const std::string file_fd = "\\d+<" + dir.path() + "/KOVA\\.CFG>";
    // The old bytes go to the copy in a write, or in the kernel's copy between files.
    const int copied = last_call(c, "^(write\\(|copy_file_range\\(\\d+<[^>]*>, NULL, )" + copy_fd);
    const int copy_synced = find_call(c, "^fsync\\(" + copy_fd + "\\)\\s+= 0", copied);
    const int written = last_call(c, "^write\\(" + file_fd);
    const int file_synced = find_call(c, "^fsync\\(" + file_fd + "\\)\\s+= 0", written);
    const int kept = find_call(c, R"(^rename\("\./KOVA\.BAK\.zuzidez-\w{6}", "KOVA\.BAK"\)\s+= 0)");
    const int directory_synced = find_call(c, "^fsync\\(\\d+<" + dir.path() + ">\\)\\s+= 0", kept);
    const int cut = find_call(c, "^ftruncate\\(" + file_fd + ", 0\\)");
    ASSERT_GE(copied, 0);
    ASSERT_GE(written, 0);
    EXPECT_GT(copy_synced, copied);
    EXPECT_GT(kept, copy_synced);
    EXPECT_GT(directory_synced, kept);
    EXPECT_GT(cut, directory_synced);
    EXPECT_GT(written, cut);
    EXPECT_GT(file_synced, written);
    EXPECT_EQ(
        files_in(dir.path()),
        (Files{{"KOVA.CFG", new_file(kNew)}, {"other.cfg", new_file(kNew)}, {"KOVA.BAK", kOld}}));
    EXPECT_EQ(t.errors, kOldMovedAside.front());
}

// A lock that cannot be let go between a script's dialogues: the file is closed, which
// lets it go, so the script's next dialogue does not wait for the program itself.
TEST(SystemCalls, AnUnlockThatFailsLetsTheFileGoAllTheSame) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    const Answers other = {"2", "22", "Y", "B", "200"};
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    // The first block takes the lock (the first flock call), the wait for the second
    // dialogue lets it go (the second).
    const ProgramRun run = run_shell(
        "(printf '" + std::string("2\\n1\\n12\\nN\\nA\\n1\\n") + "'; sleep 0.3; printf '" +
            std::string("2\\n2\\n22\\nY\\nB\\n200\\n3\\n") +
            "') | ASAN_OPTIONS=detect_leaks=0 timeout 20 strace -qq -o /dev/null "
            "-e trace=flock -e inject=flock:error=EIO:when=2 \"$ZUZIDEZ\" > /dev/null 2> .errors",
        dir.path());
    EXPECT_EQ(run.exit_status, 0) << read_bytes(dir.file(".errors"));
    EXPECT_EQ(
        files_in(dir.path()),
        (Files{{"KOVA.CFG", kOld + conference_block(kConference) + conference_block(other)}}));
}

// The copy kept for KOVA.BAK is made from the file to be replaced, or not at all: a file
// put in its place between its opening and the copy's is noticed.
TEST(SystemCalls, TheCopyForKOVABAKIsOfTheFileItKeeps) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    TemporaryDirectory dir;
    const auto prepare = [&] {
        make_files(dir.path(), {{"KOVA.CFG", kOld}, {"replacement", kOlderBackup}});
        // written in place
        ASSERT_EQ(link(dir.file("KOVA.CFG").c_str(), dir.file("other.cfg").c_str()), 0);
    };
    prepare();
    const std::vector<Call> calls = traced(dir.path(), create_input(kNew) + "3\n").calls;
    const int source = find_call(calls, R"re(^openat\(.*"KOVA\.CFG", O_RDONLY)re");
    ASSERT_GE(source, 0) << listing(calls);
    for (const auto& [name, bytes] : files_in(dir.path()))
        std::filesystem::remove(dir.file(name));
    prepare();
    write_bytes(dir.file(".input"), create_input(kNew) + "3\n");
    // The copy's source is opened late, and KOVA.CFG is replaced meanwhile.
    run_shell(
        "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e trace=openat "
        "-e inject=openat:delay_enter=400000:when=" +
            std::to_string(calls[static_cast<std::size_t>(source)].occurrence) +
            " \"$ZUZIDEZ\" < .input > /dev/null 2> .errors & sleep 0.2; "
            "mv replacement KOVA.CFG; wait",
        dir.path());
    EXPECT_EQ(read_bytes(dir.file(".errors")),
              "zuzidez: cannot keep the old KOVA.CFG as KOVA.BAK: Stale file handle\n");
    EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kOlderBackup}, {"other.cfg", kOld}}));
}

// A script's blocks sent at once: each in one write of the whole block, one sync of the
// file after the last; no name changed, so no directory is synced.
TEST(SystemCalls, AScriptsBlocksAreWrittenWholeAndSyncedOnce) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    const Answers other = {"2", "22", "Y", "B", "200"};
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    const TracedRun t = traced(dir.path(), add_input(kConference) + add_input(other) + "3\n");
    ASSERT_EQ(t.run.exit_status, 0) << t.errors;
    const std::vector<Call>& c = t.calls;
    SCOPED_TRACE(listing(c));
    const std::string file_fd = "\\d+<" + dir.path() + "/KOVA\\.CFG>";
    const int first = find_call(c, "^write\\(" + file_fd);
    const int second = find_call(c, "^write\\(" + file_fd, first + 1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(find_call(c, "^write\\(" + file_fd, second + 1), -1);
    EXPECT_NE(c[static_cast<std::size_t>(first)].line.find(
                  "= " + std::to_string(conference_block(kConference).size())),
              std::string::npos);
    EXPECT_NE(c[static_cast<std::size_t>(second)].line.find(
                  "= " + std::to_string(conference_block(other).size())),
              std::string::npos);
    const int synced = find_call(c, "^fsync\\(" + file_fd + "\\)\\s+= 0");
    EXPECT_GT(synced, second);
    EXPECT_EQ(find_call(c, "^fsync\\(" + file_fd, synced + 1), -1);
    EXPECT_EQ(find_call(c, "^fsync\\(\\d+<" + dir.path() + ">\\)"), -1);
    EXPECT_EQ(
        files_in(dir.path()),
        (Files{{"KOVA.CFG", kOld + conference_block(kConference) + conference_block(other)}}));
}

// A script fed slowly: each block is on disk before the program waits for the next
// line, so a power cut during a long pause costs nothing written; a batch fed at once
// (above) still syncs once.
TEST(SystemCalls, AScriptsBlockIsOnDiskBeforeItsInputPauses) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    const Answers other = {"2", "22", "Y", "B", "200"};
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    // Until the first block is in the file, then a pause long enough to be one.
    const ProgramRun run = run_shell(
        "(printf '2\\n1\\n12\\nN\\nA\\n1\\n'; while ! grep -q NEXTMSG.*1 KOVA.CFG 2>/dev/null "
        "|| [ $(grep -c CONF KOVA.CFG) -lt 2 ]; do sleep 0.05; done; sleep 0.3; "
        "printf '2\\n2\\n22\\nY\\nB\\n200\\n3\\n') | ASAN_OPTIONS=detect_leaks=0 strace "
        "-qq -y -o .trace -e trace=write,fsync \"$ZUZIDEZ\" > /dev/null 2> .errors",
        dir.path());
    ASSERT_EQ(run.exit_status, 0) << read_bytes(dir.file(".errors"));
    std::vector<std::string> calls;
    {
        std::ifstream trace(dir.file(".trace"));
        for (std::string line; std::getline(trace, line);)
            calls.push_back(line);
    }
    const std::string file = "\\d+<" + dir.path() + "/KOVA\\.CFG>";
    std::vector<std::size_t> writes;
    std::vector<std::size_t> syncs;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (std::regex_search(calls[k], std::regex("^write\\(" + file))) writes.push_back(k);
        if (std::regex_search(calls[k], std::regex("^fsync\\(" + file + "\\)\\s+= 0")))
            syncs.push_back(k);
    }
    SCOPED_TRACE(read_bytes(dir.file(".trace")));
    ASSERT_EQ(writes.size(), 2u);
    ASSERT_GE(syncs.size(), 2u);
    EXPECT_GT(syncs[0], writes[0]);
    EXPECT_LT(syncs[0], writes[1]);
    EXPECT_GT(syncs.back(), writes[1]);
    EXPECT_EQ(
        files_in(dir.path()),
        (Files{{"KOVA.CFG", kOld + conference_block(kConference) + conference_block(other)}}));
}

// What KOVA.CFG holds is read to be called back only where an operator can call it back:
// a script's dialogues read no more of a long file than its last few kilobytes, for a
// torn tail.
TEST(SystemCalls, AScriptReadsNothingOfKOVACFGToCallBack) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld + blocks_of_length(100000)}});
    const TracedRun t = traced(dir.path(), add_input(kConference) + add_input(kConference) + "3\n");
    ASSERT_EQ(t.run.exit_status, 0) << t.errors;
    SCOPED_TRACE(listing(t.calls));
    const std::regex read_of_the_file(R"(^read\(\d+<[^>]*/KOVA\.CFG>.*= (\d+)$)");
    long bytes_read = 0;
    for (const Call& call : t.calls) {
        std::smatch read;
        if (std::regex_match(call.line, read, read_of_the_file)) bytes_read += std::stol(read[1]);
    }
    EXPECT_LE(bytes_read, 4096);
}

struct Scenario {
    const char* name;
    std::string input;
    Files before;
    std::vector<Files> whole;  // the directory as it may be after the run: old, or new
    std::string arguments = "";
    // A new file over kOld moves its conference into KOVA.BAK, and says so.
    bool tells_conference_moved = false;
};

// kOld with its SYSTEM line changed, as --set changes it.
const std::string kOldSetSystem = [] {
    std::string file = kOld;
    const std::string line = "SYSTEM   = old 1\r\n";
    file.replace(file.find(line), line.size(), "SYSTEM   = changed\r\n");
    return file;
}();

std::vector<Scenario> scenarios() {
    const Files old = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlderBackup}};
    return {
        {"entry 1 over an old file",
         create_input(kNew) + "3\n",
         old,
         {old, {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOld}}},
         "",
         true},
        // The old file takes KOVA.BAK's name after the new one has taken KOVA.CFG's: a
        // failure between them leaves KOVA.BAK as it was.
        {"entry 1 over an old file, KOVA.BAK not yet the old file",
         create_input(kNew) + "3\n",
         old,
         {{{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOlderBackup}}}},
        {"entry 2 over an old file",
         add_input(kConference) + "3\n",
         old,
         {old, {{"KOVA.CFG", kOld + conference_block(kConference)}, {"KOVA.BAK", kOlderBackup}}}},
        {"entry 1 where there was none",
         create_input(kNew) + "3\n",
         {},
         {{}, {{"KOVA.CFG", new_file(kNew)}}}},
        {"entry 2 where there was none",
         add_input(kConference) + "3\n",
         {},
         {{}, {{"KOVA.CFG", conference_block(kConference)}}}},
        // Changes by name take the same way as a new file.
        {"--set over an old file",
         "",
         old,
         {old, {{"KOVA.CFG", kOldSetSystem}, {"KOVA.BAK", kOld}}},
         "--set SYSTEM=changed"},
        {"--set over an old file, KOVA.BAK not yet the old file",
         "",
         old,
         {{{"KOVA.CFG", kOldSetSystem}, {"KOVA.BAK", kOlderBackup}}},
         "--set SYSTEM=changed"},
        {"--remove-conference",
         "",
         old,
         {old, {{"KOVA.CFG", new_file(new_file_answers("old "))}, {"KOVA.BAK", kOld}}},
         "--remove-conference=7"},
        {"--remove-conference, KOVA.BAK not yet the old file",
         "",
         old,
         {{{"KOVA.CFG", new_file(new_file_answers("old "))}, {"KOVA.BAK", kOlderBackup}}},
         "--remove-conference=7"},
        {"--new over an old file",
         "",
         old,
         {old, {{"KOVA.CFG", new_file(std::vector<std::string>(23, ""))}, {"KOVA.BAK", kOld}}},
         "--new",
         true},
        {"--new over an old file, KOVA.BAK not yet the old file",
         "",
         old,
         {{{"KOVA.CFG", new_file(std::vector<std::string>(23, ""))}, {"KOVA.BAK", kOlderBackup}}},
         "--new"},
        {"--restore",
         "",
         old,
         {old, {{"KOVA.CFG", kOlderBackup}, {"KOVA.BAK", kOld}}},
         "--restore"},
        {"--restore, KOVA.BAK not yet the old file",
         "",
         old,
         {{{"KOVA.CFG", kOlderBackup}, {"KOVA.BAK", kOlderBackup}}},
         "--restore"},
        {"--add-conference where there was none",
         "",
         {},
         {{}, {{"KOVA.CFG", conference_block(kConference)}}},
         "--add-conference=1,12,N,A,1"},
    };
}

bool is_one_of(const Files& files, const Scenario& s) {
    for (const Scenario& other : scenarios()) {
        if (other.input != s.input || other.before != s.before || other.arguments != s.arguments)
            continue;
        if (std::find(other.whole.begin(), other.whole.end(), files) != other.whole.end())
            return true;
    }
    return false;
}

// The calls whose failure leaves the file not as the dialogue meant; others have a way
// round them (a copy for a link, a file written in place for an owner not kept, no lock
// where the file system keeps none) or only tidy up.
bool must_be_reported(const Call& call) {
    static const std::regex kept(
        R"(^(fsync|fdatasync|rename|renameat2?)\(|^write\(\d+<[^>]*/KOVA\.)");
    return std::regex_search(call.line, kept);
}

// A fault at each call in turn, the run's calls found by a first run without one.
void inject_at_every_call(const std::string& fault) {
    for (const Scenario& s : scenarios()) {
        if (s.whole.size() == 1) continue;  // a state the others reach, not a run of its own
        std::vector<Call> calls;
        {
            TemporaryDirectory dir;
            make_files(dir.path(), s.before);
            calls = traced(dir.path(), s.input, "", s.arguments).calls;
        }
        ASSERT_FALSE(calls.empty()) << s.name;
        for (const Call& call : calls) {
            const std::string inject =
                call.name + ":" + fault + ":when=" + std::to_string(call.occurrence);
            SCOPED_TRACE(std::string(s.name) + ", " + inject + " at " + call.line);
            TemporaryDirectory dir;
            make_files(dir.path(), s.before);
            const TracedRun t = traced(dir.path(), s.input, inject, s.arguments);
            const Files after = without_own_files(files_in(dir.path()));
            const bool killed = !fault.starts_with("error");
            EXPECT_TRUE(is_one_of(after, s)) << ::testing::PrintToString(after);
            if (!killed) {
                const bool kept_old = after == s.before;
                // Nothing stands in for a sync, a rename or a write of the file: a failure
                // of one is never passed over in silence.
                if (must_be_reported(call)) {
                    EXPECT_EQ(t.run.exit_status, 1);
                    EXPECT_NE(t.errors, "");
                }
                if (t.run.exit_status == 0) {
                    EXPECT_FALSE(kept_old);
                    // The old file's conference moved aside is told of, and nothing else.
                    const auto backup = after.find("KOVA.BAK");
                    if (s.tells_conference_moved && backup != after.end() &&
                        backup->second == kOld) {
                        const bool told = std::find(kOldMovedAside.begin(), kOldMovedAside.end(),
                                                    t.errors) != kOldMovedAside.end();
                        EXPECT_TRUE(told) << "KOVA.BAK holds the old file's conference; the run "
                                             "said \""
                                          << t.errors << "\"";
                    } else {
                        EXPECT_EQ(t.errors, "");
                    }
                } else {
                    EXPECT_EQ(t.run.exit_status, 1);
                    EXPECT_NE(t.errors.find("KOVA.CFG"), std::string::npos) << t.errors;
                }
            } else {
                EXPECT_EQ(t.run.signal, SIGKILL);
            }
            // Whatever the fault left of the program's own, the next run removes, and
            // nothing else.
            const ProgramRun next = run_without_terminal("3\n", dir.path());
            EXPECT_EQ(next.exit_status, 0);
            EXPECT_EQ(files_in(dir.path()), after);
        }
    }
}

TEST(SystemCalls, SIGKILLAtEveryCallLeavesAWholeFile) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    inject_at_every_call("signal=SIGKILL");
}

TEST(SystemCalls, AFailureAtEveryCallLeavesAWholeFileAndSaysSo) {
    if (!strace_runs()) GTEST_SKIP() << "strace cannot trace here";
    inject_at_every_call("error=EIO");
}

}  // namespace
