// KOVA.CFG is never lost, a script's answers stay in step with its dialogues, and every
// failure is reported as what it is: each case states the directory before and after
// the run, the exit status and standard error.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"

namespace {

using Answers = std::vector<std::string>;

// The new file's answers of the kinds its entries take, its texts menu choices: taken
// for choices, they would start dialogues.
Answers choice_like() {
    Answers answers = new_file_answers("x");
    bool first = true;
    for (std::string& answer : answers) {
        if (answer == "Y" || answer == "N" || answer.find(',') != std::string::npos) continue;
        answer = first ? "1" : "2";
        first = !first;
    }
    return answers;
}

const Answers kNew = new_file_answers("new ");
const Answers kConference = {"1", "12", "N", "A", "1"};
const std::string kBlock = conference_block(kConference);
const std::string kOld =
    new_file(new_file_answers("old ")) + kBlock + conference_block({"2", "12", "Y", "B", "100"});

std::string message(const std::string& text) {
    return "zuzidez: " + text + "\n";
}
// What a script is told when entry 1 put a file with conferences aside.
std::string kept_with(int conferences) {
    return message("KOVA.CFG written: a new file; the old one, with its " +
                   std::to_string(conferences) +
                   (conferences == 1 ? " conference" : " conferences") + ", is KOVA.BAK");
}
const std::string kOldKept = kept_with(2);  // kOld's two blocks
const std::string kFileIsADirectory = message("cannot write KOVA.CFG: Is a directory");
const std::string kNoSpace =
    message("writing KOVA.CFG failed: No space left on device; KOVA.CFG is as it was");
const std::string kNotRun = message("the dialogues sent after it were not run");
const std::string kTornTail = message(
    "KOVA.CFG ended in 156 NUL bytes after its last whole line, as an append cut short by a "
    "power cut leaves it; they are cut off");
const std::string kCannotWrite =
    message("cannot write KOVA.CFG: it belongs to another user in a shared directory");

struct Case {
    const char* name;
    Files before;
    std::string input;
    Files after;
    int exit_status;
    std::string errors;
    bool unprivileged = false;
    std::function<void(const std::string& directory)> prepare = {};  // modes, beyond the files
};

void run_case(const Case& c, const std::string& directory) {
    SCOPED_TRACE(c.name);
    make_files(directory, c.before);
    if (c.prepare) c.prepare(directory);
    const ProgramRun run = run_without_terminal(c.input, directory, c.unprivileged);
    EXPECT_EQ(files_in(directory), c.after);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.errors, c.errors);
}

void make_read_only(const std::string& path) {
    chmod(path.c_str(), 0444);
}

TEST(KeepingTheFile, ScriptedRunsLeaveTheDirectoryAsTheyShould) {
    const Case cases[] = {
        {"entry 1 over a file with conference blocks keeps it as KOVA.BAK and says so",
         {{"KOVA.CFG", kOld}},
         create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOld}},
         0,
         kOldKept},
        {"entry 1 over a file with one conference block",
         {{"KOVA.CFG", new_file(new_file_answers("old ")) + kBlock}},
         create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", new_file(new_file_answers("old ")) + kBlock}},
         0,
         kept_with(1)},
        {"entry 1 ended at its first question: KOVA.CFG and KOVA.BAK as they were",
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
         "1\n",
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
         1,
         message("the new-file dialogue did not finish; KOVA.CFG is as it was")},
        {"a 1-byte KOVA.CFG is kept as KOVA.BAK",
         {{"KOVA.CFG", "x"}},
         create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", "x"}},
         0,
         ""},
        {"entry 2 ended at its last question: KOVA.CFG as it was",
         {{"KOVA.CFG", kOld}},
         "2\n1\n12\nN\nA\n",
         {{"KOVA.CFG", kOld}},
         1,
         message("the add-conference dialogue did not finish; KOVA.CFG is as it was")},
        {"entry 2 unfinished where there was no KOVA.CFG: still none",
         {},
         "2\n1\n12\n",
         {},
         1,
         message("the add-conference dialogue did not finish; no KOVA.CFG was written")},
        {"entry 1 unfinished where there was no KOVA.CFG: still none",
         {},
         "1\nnew 1\nnew 2\n",
         {},
         1,
         message("the new-file dialogue did not finish; no KOVA.CFG was written")},
        {"an older KOVA.BAK is replaced",
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
         create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOld}},
         0,
         kOldKept},
        // KOVA.BAK keeps the file as the run found it, not the run's own first try.
        {"entry 1 twice: KOVA.BAK holds the file the run found",
         {{"KOVA.CFG", kOld}},
         create_input(new_file_answers("first ")) + create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOld}},
         0,
         kOldKept},
        {"entry 1 three times over no file: the second keeps the first's file, the third "
         "leaves it",
         {},
         create_input(new_file_answers("first ")) + create_input(new_file_answers("second ")) +
             create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", new_file(new_file_answers("first "))}},
         0,
         ""},
        // Written in place, KOVA.BAK is the bytes each entry 1 cut, the run's own too.
        {"entry 1 twice in place: KOVA.BAK holds the first new file",
         {{"KOVA.CFG", kOld}},
         create_input(new_file_answers("first ")) + create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)},
          {"other.cfg", new_file(kNew)},
          {"KOVA.BAK", new_file(new_file_answers("first "))}},
         0,
         kOldKept,
         false,
         [](const std::string& d) {
             EXPECT_EQ(link((d + "/KOVA.CFG").c_str(), (d + "/other.cfg").c_str()), 0);
         }},
        {"no KOVA.BAK for an empty KOVA.CFG",
         {{"KOVA.CFG", ""}},
         create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}},
         0,
         ""},
        {"the add dialogue makes no KOVA.BAK and leaves one alone",
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
         add_input(kConference) + "3\n",
         {{"KOVA.CFG", kOld + kBlock}, {"KOVA.BAK", "OLDER BACKUP\r\n"}},
         0,
         ""},
        {"KOVA.BAK a directory: KOVA.CFG untouched, the answers dropped",
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", kDirectoryEntry}},
         create_input(choice_like()) + "3\n",
         {{"KOVA.CFG", kOld}, {"KOVA.BAK", kDirectoryEntry}},
         1,
         message("cannot keep the old KOVA.CFG as KOVA.BAK: Is a directory")},
        // No new file can be made: nothing is written in place for that.
        {"a directory that may not be written (uid 65534): KOVA.CFG untouched",
         {{"KOVA.CFG", kOld}},
         create_input(choice_like()) + "3\n",
         {{"KOVA.CFG", kOld}},
         1,
         message("cannot write KOVA.CFG: Permission denied"),
         true,
         [](const std::string& d) {
             chmod((d + "/KOVA.CFG").c_str(), 0666);
             chmod(d.c_str(), 0555);
         }},
        {"a read-only KOVA.CFG (uid 65534), entry 1: no KOVA.BAK, the answers dropped",
         {{"KOVA.CFG", kOld}},
         create_input(choice_like()) + "3\n",
         {{"KOVA.CFG", kOld}},
         1,
         message("cannot write KOVA.CFG: Permission denied"),
         true,
         [](const std::string& d) { make_read_only(d + "/KOVA.CFG"); }},
        {"a read-only KOVA.CFG (uid 65534), entry 2: the answers dropped",
         {{"KOVA.CFG", kOld}},
         add_input(kConference) + "3\n",
         {{"KOVA.CFG", kOld}},
         1,
         message("cannot write KOVA.CFG: Permission denied"),
         true,
         [](const std::string& d) { make_read_only(d + "/KOVA.CFG"); }},
        {"a directory in KOVA.CFG's place: the conference's answers are no menu choices",
         {{"KOVA.CFG", kDirectoryEntry}},
         add_input(kConference) + "3\n",
         {{"KOVA.CFG", kDirectoryEntry}},
         1,
         kFileIsADirectory},
        {"a directory in KOVA.CFG's place: the script's later dialogue is not run",
         {{"KOVA.CFG", kDirectoryEntry}},
         create_input(choice_like()) + add_input(kConference) + "3\n",
         {{"KOVA.CFG", kDirectoryEntry}},
         1,
         kFileIsADirectory + kNotRun},
        // An append cut by a power cut leaves the old file and NUL bytes to its new size:
        // cut off before anything is written, and said.
        {"a torn tail cut off before a block",
         {{"KOVA.CFG", kOld + std::string(156, '\0')}},
         add_input(kConference) + "3\n",
         {{"KOVA.CFG", kOld + kBlock}},
         0,
         kTornTail},
        {"a torn tail cut off before the file is kept as KOVA.BAK",
         {{"KOVA.CFG", kOld + std::string(156, '\0')}},
         create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOld}},
         0,
         kTornTail + kOldKept},
        {"a file of NUL bytes alone has no line to cut back to",
         {{"KOVA.CFG", std::string(1000, '\0')}},
         add_input(kConference) + "3\n",
         {{"KOVA.CFG", std::string(1000, '\0') + kBlock}},
         0,
         ""},
        {"NUL bytes in the middle of the last line are no torn tail",
         {{"KOVA.CFG", kOld + "x" + std::string(3, '\0')}},
         add_input(kConference) + "3\n",
         {{"KOVA.CFG", kOld + "x" + std::string(3, '\0') + kBlock}},
         0,
         ""},
        {"a symbolic link stays one; KOVA.BAK is a file beside it",
         {{"KOVA.CFG", symlink_to("real.cfg")}, {"real.cfg", kOld}},
         create_input(kNew) + "3\n",
         {{"KOVA.CFG", symlink_to("real.cfg")}, {"real.cfg", new_file(kNew)}, {"KOVA.BAK", kOld}},
         0,
         kOldKept},
    };
    for (const Case& c : cases) {
        TemporaryDirectory dir;
        run_case(c, dir.path());
    }
}

// At the menu no dialogue runs: a signal there says nothing of one, whether the last
// one finished or was refused.
TEST(KeepingTheFile, ASignalAtTheMenuSaysNothingOfADialogue) {
    const struct {
        const char* name;
        Files before;
        std::string input;
        Files after;
        std::string errors;
    } cases[] = {
        {"after a finished block",
         {{"KOVA.CFG", kOld}},
         add_input(kConference),
         {{"KOVA.CFG", kOld + kBlock}},
         ""},
        {"after a refused new file",
         {{"KOVA.CFG", kDirectoryEntry}},
         create_input(kNew),
         {{"KOVA.CFG", kDirectoryEntry}},
         kFileIsADirectory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        make_files(dir.path(), c.before);
        StartedProgram program(dir.path());
        program.send(c.input);
        ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
        ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
        ASSERT_TRUE(eventually([&] { return program.has_exited(); }));
        const ProgramRun run = program.wait();
        EXPECT_EQ(run.signal, SIGTERM);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(files_in(dir.path()), c.after);
    }
}

// A directory that may be written and entered but not read cannot be opened to be
// synced: the dialogues write all the same and say nothing of it.
TEST(KeepingTheFile, ADirectoryThatMayNotBeRead) {
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    const bool root = geteuid() == 0;  // root reads any directory: run as user 65534
    if (root) {
        ASSERT_EQ(chown(dir.file("KOVA.CFG").c_str(), 65534, 65534), 0);
    }
    chmod(dir.path().c_str(), root ? 0333 : 0300);
    const ProgramRun run =
        run_without_terminal(create_input(kNew) + add_input(kConference) + "3\n", dir.path(), root);
    chmod(dir.path().c_str(), 0777);
    EXPECT_EQ(run.errors, kOldKept);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(files_in(dir.path()),
              (Files{{"KOVA.CFG", new_file(kNew) + kBlock}, {"KOVA.BAK", kOld}}));
}

// In a sticky directory others may write, a name another user made is not followed or
// written: a symbolic link or a file of user 1234 refused, run as user 65534; the
// runner's own files and the directory owner's are written.
TEST(KeepingTheFile, ASharedDirectoryRefusesAnotherUsersNames) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make files of other users";
    const std::string kCannotKeep = message(
        "cannot keep the old KOVA.CFG as KOVA.BAK: it belongs to another user in a shared "
        "directory");
    const struct {
        const char* name;
        const char* owned_by_another;  // lchown'd to user 1234
        std::string input;
        std::string errors;
        bool victim_untouched;
    } cases[] = {
        {"another user's link as KOVA.CFG, entry 1", "KOVA.CFG", create_input(kNew) + "3\n",
         kCannotWrite, true},
        {"another user's link as KOVA.CFG, entry 2", "KOVA.CFG", add_input(kConference) + "3\n",
         kCannotWrite, true},
        {"another user's file as KOVA.CFG", "KOVA.CFG.file", add_input(kConference) + "3\n",
         kCannotWrite, true},
        {"another user's link as KOVA.BAK, entry 1", "KOVA.BAK", create_input(kNew) + "3\n",
         kCannotKeep, true},
        {"the runner's own link, entry 2", nullptr, add_input(kConference) + "3\n", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        chmod(dir.path().c_str(), 01777);
        // A third user's private file, which the link would have the runner write.
        make_files(dir.path(), {{"victim", kOld}});
        chmod(dir.file("victim").c_str(), 0666);
        const std::string owner_name =
            c.owned_by_another ? std::string(c.owned_by_another) : std::string("KOVA.CFG");
        if (owner_name == "KOVA.CFG.file") {
            make_files(dir.path(), {{"KOVA.CFG", kOld}});
            chmod(dir.file("KOVA.CFG").c_str(), 0666);
            ASSERT_EQ(lchown(dir.file("KOVA.CFG").c_str(), 1234, 1234), 0);
        } else {
            make_files(dir.path(), {{owner_name, symlink_to("victim")}});
            if (owner_name == "KOVA.BAK") make_files(dir.path(), {{"KOVA.CFG", kOld}});
            if (owner_name == "KOVA.BAK") chmod(dir.file("KOVA.CFG").c_str(), 0666);
            const uid_t owner = c.owned_by_another ? 1234 : 65534;
            ASSERT_EQ(lchown(dir.file(owner_name).c_str(), owner, owner), 0);
        }
        const Files before = files_in(dir.path());
        const ProgramRun run = run_without_terminal(c.input, dir.path(), true);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.exit_status, c.errors.empty() ? 0 : 1);
        if (c.victim_untouched) {
            EXPECT_EQ(files_in(dir.path()), before);
        } else {
            EXPECT_EQ(read_bytes(dir.file("victim")), kOld + kBlock);
        }
    }
}

// Another user's name in a shared directory is refused whatever kind of file it stands
// for, and before anything goes to it: a FIFO would hand the new file to whoever reads
// it, a device takes bytes the operator never meant for it, and a file with a second
// name would be written where the other user keeps it too.
enum class OthersFile { fifo, device, second_name };

// User 1234's KOVA.CFG of that kind, which user 65534 may open for writing; empty, or
// why the system refused to make it.
std::string make_another_users(const std::string& directory, OthersFile kind) {
    const std::string path = directory + "/KOVA.CFG";
    switch (kind) {
        case OthersFile::fifo:
            make_files(directory, {{"KOVA.CFG", kFifoEntry}});
            break;
        case OthersFile::device:
            // The numbers of /dev/null: writing to it harms nothing should it be written.
            if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                return std::string("making a character device was refused: ") +
                       std::strerror(errno);
            break;
        case OthersFile::second_name:
            make_files(directory, {{"KOVA.CFG", kOld}});
            if (link(path.c_str(), (directory + "/other.cfg").c_str()) != 0)
                return std::string("a second name was refused: ") + std::strerror(errno);
            break;
    }
    if (chmod(path.c_str(), 0666) != 0 || lchown(path.c_str(), 1234, 1234) != 0)
        return std::string("giving KOVA.CFG to user 1234 was refused: ") + std::strerror(errno);
    return "";
}

// What says the directory entry is still the other user's own: the same file, owner,
// mode and names.
std::string identity_of(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return "gone";
    return std::to_string(status.st_ino) + " " + std::to_string(status.st_uid) + " " +
           std::to_string(status.st_mode) + " " + std::to_string(status.st_rdev) + " " +
           std::to_string(status.st_nlink);
}

// Both dialogues, run as user 65534 in a 01777 directory of root's; a FIFO has a reader
// throughout, so a write would go through.
void expect_another_users_file_refused(OthersFile kind) {
    const struct {
        const char* name;
        std::string input;
    } entries[] = {
        {"entry 1", create_input(kNew) + "3\n"},
        {"entry 2", add_input(kConference) + "3\n"},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        TemporaryDirectory dir;
        chmod(dir.path().c_str(), 01777);
        const std::string refusal = make_another_users(dir.path(), kind);
        if (!refusal.empty()) GTEST_SKIP() << refusal;
        int reader = -1;
        if (kind == OthersFile::fifo) {
            reader = open(dir.file("KOVA.CFG").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        const Files before = files_in(dir.path());
        const std::string identity = identity_of(dir.file("KOVA.CFG"));
        const ProgramRun run = run_without_terminal(e.input, dir.path(), true);
        EXPECT_EQ(run.errors, kCannotWrite);
        EXPECT_EQ(run.exit_status, 1);
        if (reader >= 0) {
            std::string arrived;
            char buffer[4096];
            for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
                arrived.append(buffer, static_cast<std::size_t>(n));
            close(reader);
            EXPECT_EQ(arrived, "");
        }
        EXPECT_EQ(files_in(dir.path()), before);
        EXPECT_EQ(identity_of(dir.file("KOVA.CFG")), identity);
    }
}

TEST(KeepingTheFile, ASharedDirectoryRefusesAnotherUsersFifoAndFileWithASecondName) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make files of other users";
    for (const OthersFile kind : {OthersFile::fifo, OthersFile::second_name}) {
        SCOPED_TRACE(kind == OthersFile::fifo ? "a FIFO" : "a file with a second name");
        expect_another_users_file_refused(kind);
    }
}

TEST(KeepingTheFile, ASharedDirectoryRefusesAnotherUsersDevice) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make files of other users";
    expect_another_users_file_refused(OthersFile::device);
}

// What a killed run left of the program's own is removed by the next run, unless a
// running copy holds it; files named alike that are not the program's stay.
TEST(KeepingTheFile, LeftoversOfAKilledRunAreRemoved) {
    TemporaryDirectory dir;
    std::filesystem::create_directory(dir.file("sub"));
    const Files kept = {{"KOVA.CFG", symlink_to("sub/real.cfg")},
                        {"KOVA.BAK", kOld},
                        {"KOVA.CFG.zuzidez-abcdefg", "seven letters: a user's"},
                        {"KOVA.BAK.zuzidez-ab-def", "not letters alone"},
                        {"OTHER.zuzidez-abcdef", "another name"},
                        {"sub", kDirectoryEntry},
                        {"sub/real.cfg", kOld},
                        {"sub/real.cfg.zuzidez-HELD01", "a running copy's"}};
    Files before = kept;
    before["KOVA.BAK.zuzidez-Xy09ab"] = kOld;
    before["KOVA.CFG.zuzidez-Q1w2e3"] = "unfinished";
    before["sub/real.cfg.zuzidez-abc123"] = "unfinished";
    make_files(dir.path(), before);
    const int held = open(dir.file("sub/real.cfg.zuzidez-HELD01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const ProgramRun run = run_without_terminal("3\n", dir.path());
    close(held);
    EXPECT_EQ(run.exit_status, 0);
    Files after = files_in(dir.path());
    for (const auto& [name, bytes] : files_in(dir.file("sub")))
        after["sub/" + name] = bytes;
    // KOVA.CFG names sub/real.cfg: the new files are made beside that one, so only
    // there are names after it the program's.
    Files expected = kept;
    expected["KOVA.CFG.zuzidez-Q1w2e3"] = "unfinished";
    EXPECT_EQ(after, expected);
}

// The unfinished file of the first run never becomes anybody's KOVA.BAK.
TEST(KeepingTheFile, Entry1UnfinishedThenFinished) {
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    const ProgramRun unfinished = run_without_terminal("1\nnew 1\nnew 2\nnew 3\n", dir.path());
    EXPECT_EQ(unfinished.exit_status, 1);
    EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kOld}}));
    const ProgramRun finished = run_without_terminal(create_input(kNew) + "3\n", dir.path());
    EXPECT_EQ(finished.exit_status, 0);
    EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOld}}));
}

struct stat status_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// A new file takes the old one's place with its mode, owner and group, through a
// symbolic link too, and KOVA.BAK is the old file itself. Where a new file would lose
// something (a second name, an owner the writer may not give) the file is written in
// place instead, and KOVA.BAK is a copy that no one may read who could not read the file.
TEST(KeepingTheFile, Entry1KeepsModeOwnerAndGroup) {
    const bool root = geteuid() == 0;
    // Root runs the program for another owner's file, of a group of no one's; anyone
    // else for their own.
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 1003 : getegid();
    const struct Case {
        const char* name;
        const char* file;   // the old file's own name
        const char* link;   // a symbolic link KOVA.CFG to it, or a second name
        bool second_name;   // `link` is a hard link
        bool unprivileged;  // run as user 65534 on root's file
        bool same_inode;    // written in place
        mode_t backup_mode;
        uid_t file_owner;
    } cases[] = {
        {"a plain file", "KOVA.CFG", nullptr, false, false, false, 0640, owner},
        {"through a symbolic link", "real.cfg", "KOVA.CFG", false, false, false, 0640, owner},
        {"a file with a second name", "KOVA.CFG", "other.cfg", true, false, true, 0640, owner},
        {"root's file, written by another user", "KOVA.CFG", nullptr, false, true, true, 0606, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unprivileged && !root) {
            std::printf("skipped \"%s\": only root can run the program as another user\n", c.name);
            continue;
        }
        TemporaryDirectory dir;
        const std::string path = dir.file(c.file);
        write_bytes(path, kOld);
        if (c.link && c.second_name) {
            ASSERT_EQ(link(path.c_str(), dir.file(c.link).c_str()), 0);
        } else if (c.link) {
            make_files(dir.path(), {{c.link, symlink_to(c.file)}});
        }
        if (c.unprivileged) {
            chmod(path.c_str(), 0666);
            chmod(dir.path().c_str(), 0777);
        } else {
            chmod(path.c_str(), 0640);
            ASSERT_EQ(chown(path.c_str(), owner, group), 0);
        }
        const struct stat before = status_of(path);
        const ProgramRun run =
            run_without_terminal(create_input(kNew) + "3\n", dir.path(), c.unprivileged);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, kOldKept);
        const struct stat after = status_of(path);
        EXPECT_EQ(after.st_ino == before.st_ino, c.same_inode);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, c.file_owner);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(read_bytes(path), new_file(kNew));
        if (c.link) {
            EXPECT_EQ(read_bytes(dir.file(c.link)), new_file(kNew));
            EXPECT_EQ(S_ISLNK(status_of(dir.file(c.link)).st_mode), !c.second_name);
        }
        const struct stat backup = status_of(dir.file("KOVA.BAK"));
        EXPECT_TRUE(S_ISREG(backup.st_mode));
        EXPECT_EQ(backup.st_mode & 0777, c.backup_mode);
        EXPECT_EQ(backup.st_ino == before.st_ino, !c.same_inode);
        if (!c.unprivileged) {
            EXPECT_EQ(backup.st_gid, before.st_gid);
        }
        EXPECT_EQ(read_bytes(dir.file("KOVA.BAK")), kOld);
    }
}

// An append-only KOVA.CFG (chattr +a) takes conference blocks but cannot be cut.
TEST(KeepingTheFile, AnAppendOnlyFile) {
    {
        TemporaryDirectory probe;
        write_bytes(probe.file("probe"), "");
        const std::string refusal = set_append_only(probe.file("probe"), true);
        set_append_only(probe.file("probe"), false);
        if (!refusal.empty()) GTEST_SKIP() << refusal;
    }
    // The script: its third answer, 2, must not start the add dialogue.
    Answers script = {"WILDCAT3", "C:\\WORK", "2", "N", "Y", "Z"};
    while (script.size() < kNewFileAnswerCount)
        script.push_back("x");
    const Case cases[] = {
        {"entry 2 appends, and the end of the run reports no false failure",
         {{"KOVA.CFG", kOld}},
         add_input({"1", "2", "N", "D", "5"}) + "3\n",
         {{"KOVA.CFG", kOld + conference_block({"1", "2", "N", "D", "5"})}},
         0,
         ""},
        {"entry 1 cannot open it: no KOVA.BAK, the answers dropped",
         {{"KOVA.CFG", kOld}},
         create_input(script) + "3\n",
         {{"KOVA.CFG", kOld}},
         1,
         message("cannot write KOVA.CFG: Operation not permitted")},
    };
    for (const Case& c : cases) {
        TemporaryDirectory dir;
        Case appending = c;
        appending.prepare = [](const std::string& d) {
            EXPECT_EQ(set_append_only(d + "/KOVA.CFG", true), "");
        };
        run_case(appending, dir.path());
        set_append_only(dir.file("KOVA.CFG"), false);
    }
}

// A disk that fills in the middle of an entry: the failed write is cut off again, so the
// file ends as it did before that write, never in part of an entry.
TEST(KeepingTheFile, AFullDiskInTheMiddleOfAnEntry) {
    {
        TemporaryDirectory probe;
        SmallDisk disk(probe.path(), 4096);
        if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
    }
    const int page = static_cast<int>(sysconf(_SC_PAGESIZE));
    const std::string nearly_full = blocks_of_length(2 * page - 12);  // 12 bytes left
    const Answers big_conference = {"12345", "12", "N", "A", "1"};
    const std::string big_block = conference_block(big_conference);
    // The 19 answers that take text, each long enough that together they overflow a page.
    const Answers long_answers =
        new_file_answers(std::string(static_cast<std::size_t>(page) / 19, 'r'));
    ASSERT_GT(new_file(long_answers).size(), static_cast<std::size_t>(page));
    const struct DiskCase {
        int pages;
        bool append_only;
        Case c;
    } cases[] = {
        {2,
         false,
         {"entry 2: the conference number would be cut",
          {{"KOVA.CFG", nearly_full}},
          add_input(big_conference) + "3\n",
          {{"KOVA.CFG", nearly_full}},
          1,
          kNoSpace}},
        // One page for the new file: its write, made whole at the end of the dialogue,
        // stops in an answer.
        {1,
         false,
         {"entry 1: an answer would be cut",
          {{"KOVA.CFG", ""}},
          create_input(long_answers) + "3\n",
          {{"KOVA.CFG", ""}},
          1,
          kNoSpace}},
        // KOVA.BAK is a second name of the old file and takes no room; the new file
        // does not fit.
        {1,
         false,
         {"entry 1: no room for the new file, so KOVA.CFG is as it was",
          {{"KOVA.CFG", kBlock}},
          create_input(choice_like()) + "3\n",
          {{"KOVA.CFG", kBlock}},
          1,
          kNoSpace}},
        {2,
         true,
         {"entry 2 on an append-only file, which cannot be cut back: the message says so",
          {{"KOVA.CFG", nearly_full}},
          add_input(big_conference) + "3\n",
          {{"KOVA.CFG", nearly_full + big_block.substr(0, 12)}},
          1,
          message("writing KOVA.CFG failed: No space left on device; KOVA.CFG is not as it "
                  "was, taking the write back failed: Operation not permitted")}},
    };
    for (const DiskCase& d : cases) {
        TemporaryDirectory dir;
        SmallDisk disk(dir.path(), d.pages * page);
        ASSERT_EQ(disk.refusal(), "");
        Case c = d.c;
        if (d.append_only) {
            make_files(dir.path(), c.before);
            const std::string refusal = set_append_only(dir.file("KOVA.CFG"), true);
            if (!refusal.empty()) {
                std::printf("skipped \"%s\": %s\n", c.name, refusal.c_str());
                continue;
            }
            c.before = {};
        }
        run_case(c, dir.path());
        if (d.append_only) set_append_only(dir.file("KOVA.CFG"), false);
    }
}

// Reads a FIFO the way `head -c` does: `wanted` bytes, then it closes its end.
class FifoReader {
  public:
    FifoReader(const std::string& path, std::size_t wanted)
        : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this, wanted] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
              while (bytes_.size() < wanted && std::chrono::steady_clock::now() < deadline) {
                  pollfd ready{fd_, POLLIN, 0};
                  if (poll(&ready, 1, 100) <= 0) continue;
                  char buffer[4096];
                  const ssize_t n = read(fd_, buffer, sizeof buffer);
                  if (n > 0) bytes_.append(buffer, static_cast<std::size_t>(n));
              }
              close(fd_);
          }) {}
    ~FifoReader() {
        if (thread_.joinable()) thread_.join();
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    std::string bytes() {
        thread_.join();
        return bytes_;
    }

  private:
    int fd_;
    std::string bytes_;
    std::thread thread_;
};

TEST(KeepingTheFile, AFifoInKOVACFGsPlace) {
    {
        SCOPED_TRACE("no reader: both dialogues are refused at once, their answers dropped");
        TemporaryDirectory dir;
        run_case({"no reader",
                  {{"KOVA.CFG", kFifoEntry}},
                  create_input(choice_like()) + add_input(kConference) + "3\n",
                  {{"KOVA.CFG", kFifoEntry}},
                  1,
                  message("cannot write KOVA.CFG: No such device or address") + kNotRun},
                 dir.path());
    }
    // The reader is gone when the run ends, as `head -c` would be: nothing may then open
    // the FIFO again.
    const struct {
        const char* name;
        std::string input;
        std::string bytes;
    } readers[] = {
        {"a reader gets the new file and nothing waits for a sync", create_input(kNew),
         new_file(kNew)},
        {"a reader gets the conference block and nothing waits for a sync", add_input(kConference),
         kBlock},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kFifoEntry}});
        FifoReader reader(dir.file("KOVA.CFG"), r.bytes.size());
        StartedProgram program(dir.path());
        program.send(r.input);
        const std::string bytes = reader.bytes();
        program.send("3\n");
        const ProgramRun run = program.wait(std::chrono::seconds(20));
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(bytes, r.bytes);
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kFifoEntry}}));
    }
}

// Whether no one holds the file's lock: taken and let go again at once.
bool lockable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
}

// The first copy is inside its dialogue, waiting for its operator, when the second
// runs: it holds no lock meanwhile, so the second writes at once, and the first's
// dialogue lands on the file as the second left it.
TEST(KeepingTheFile, TwoCopiesAtOnce) {
    const Answers other = {"2", "22", "Y", "B", "200"};
    const struct {
        const char* name;
        std::string first_start;
        std::string first_rest;
        std::string second;
        Files after;
        std::string first_errors;
        std::string second_errors;
    } cases[] = {
        {"add with add",
         "2\n1\n12\n",
         "N\nA\n1\n3\n",
         add_input(other) + "3\n",
         {{"KOVA.CFG", kOld + conference_block(other) + kBlock}},
         "",
         ""},
        {"add with create",
         "2\n1\n12\n",
         "N\nA\n1\n3\n",
         create_input(kNew) + "3\n",
         {{"KOVA.CFG", new_file(kNew) + kBlock}, {"KOVA.BAK", kOld}},
         "",
         kOldKept},
        // KOVA.BAK is the file as it is when the new one takes its place, and what the
        // first copy says counts its conferences, the second's among them.
        {"create with add",
         "1\nnew 1\nnew 2\n",
         create_input(kNew).substr(create_input(kNew).find("new 3")) + "3\n",
         add_input(other) + "3\n",
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", kOld + conference_block(other)}},
         kept_with(3),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kOld}});
        StartedProgram first(dir.path());
        first.send(c.first_start);
        ASSERT_TRUE(eventually([&] { return first.waits_for_input(); }));
        EXPECT_TRUE(lockable(dir.file("KOVA.CFG")));
        EXPECT_EQ(files_in(dir.path()).at("KOVA.CFG"), kOld);
        StartedProgram second(dir.path());
        second.send(c.second);
        const ProgramRun second_run = second.wait(std::chrono::seconds(10));
        EXPECT_EQ(second_run.exit_status, 0);
        EXPECT_EQ(second_run.errors, c.second_errors);
        first.send(c.first_rest);
        const ProgramRun first_run = first.wait();
        EXPECT_EQ(first_run.exit_status, 0);
        EXPECT_EQ(first_run.errors, c.first_errors);
        EXPECT_EQ(files_in(dir.path()), c.after);
    }
}

// Another program puts a new KOVA.CFG in the old one's place while the operator is in a
// dialogue: entry 1 keeps the file it replaces as KOVA.BAK, whichever file and way it
// is, entry 2 appends to it, and nothing of the program's own is left beside them.
TEST(KeepingTheFile, AFileMovedInWhileTheOperatorTypes) {
    const std::string moved_in = new_file(new_file_answers("moved in "));
    const struct {
        const char* name;
        std::string start;
        std::string rest;
        bool hard_linked;  // written in place
        Files after;
    } cases[] = {
        {"entry 1",
         "1\nnew 1\n",
         create_input(kNew).substr(create_input(kNew).find("new 2")) + "3\n",
         false,
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", moved_in}}},
        // The old file and the one moved in each have a second name.
        {"entry 1 in place",
         "1\nnew 1\n",
         create_input(kNew).substr(create_input(kNew).find("new 2")) + "3\n",
         true,
         {{"KOVA.CFG", new_file(kNew)}, {"KOVA.BAK", moved_in}, {"other.cfg", kOld}}},
        {"entry 2", "2\n1\n", "12\nN\nA\n1\n3\n", false, {{"KOVA.CFG", moved_in + kBlock}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kOld}});
        if (c.hard_linked) {
            ASSERT_EQ(link(dir.file("KOVA.CFG").c_str(), dir.file("other.cfg").c_str()), 0);
        }
        StartedProgram program(dir.path());
        program.send(c.start);
        ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
        write_bytes(dir.file("moved-in"), moved_in);
        if (c.hard_linked) {
            ASSERT_EQ(link(dir.file("moved-in").c_str(), dir.file("second").c_str()), 0);
        }
        ASSERT_EQ(rename(dir.file("moved-in").c_str(), dir.file("KOVA.CFG").c_str()), 0);
        program.send(c.rest);
        const ProgramRun run = program.wait();
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        Files after = files_in(dir.path());
        if (c.hard_linked) {
            EXPECT_EQ(after["second"], new_file(kNew));  // the second name sees the new bytes
            after.erase("second");
        }
        EXPECT_EQ(after, c.after);
    }
}

// Another program holds KOVA.CFG's lock (flock(1)) for half a second: the dialogue waits
// for it, a lock call interrupted by a signal included, and writes after it; a lock
// that fails for another reason than a file system without locks is reported.
TEST(KeepingTheFile, ALockedFileIsWaitedFor) {
    if (std::system("strace -qq -o /dev/null true 2>/dev/null") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    const struct {
        const char* name;
        std::string inject;
        Files after;
        int exit_status;
        std::string errors;
    } cases[] = {
        {"waited for", "", {{"KOVA.CFG", kOld + kBlock}}, 0, ""},
        {"the first lock call interrupted",
         "-e inject=flock:error=EINTR:when=1",
         {{"KOVA.CFG", kOld + kBlock}},
         0,
         ""},
        {"the lock refused",
         "-e inject=flock:error=EIO:when=1",
         {{"KOVA.CFG", kOld}},
         1,
         message("writing KOVA.CFG failed: Input/output error; KOVA.CFG is as it was")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kOld}});
        write_bytes(dir.file(".input"), add_input(kConference) + "3\n");
        // What KOVA.CFG holds the moment before the other program lets go of it.
        const ProgramRun run = run_shell(
            "flock -x KOVA.CFG -c 'sleep 0.5; cat KOVA.CFG > .during' & sleep 0.1; "
            "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e trace=flock " +
                c.inject + " \"$ZUZIDEZ\" < .input > /dev/null 2> .errors; s=$?; wait; exit $s",
            dir.path());
        EXPECT_EQ(run.exit_status, c.exit_status);
        EXPECT_EQ(read_bytes(dir.file(".errors")), c.errors);
        EXPECT_EQ(read_bytes(dir.file(".during")), kOld);
        EXPECT_EQ(files_in(dir.path()), c.after);
    }
}

// A script's block, then at once one the file size limit refuses, which goes on with the
// first's descriptor and, after a wait for its answers, locks it again; then, after
// another wait, a third. The refused write let the lock go, so the third does not wait
// for the program itself.
TEST(KeepingTheFile, ARefusedBlockLeavesNoLockBehind) {
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    const Answers last = {"7", "70", "Y", "Q", "700"};
    // Two blocks of the limit's unit (512 or 1024 bytes) hold the old file and the two
    // small blocks, never the refused one, whose NEXTMSG alone is longer.
    ASSERT_LT(kOld.size() + kBlock.size() + conference_block(last).size(), 1024u);
    write_bytes(dir.file(".first"), add_input(kConference));
    write_bytes(dir.file(".refused"), lines_of({"12", "N", "T", std::string(3000, '9')}));
    write_bytes(dir.file(".last"), lines_of(last) + "3\n");
    const ProgramRun run = run_shell(
        "(cat .first; printf '2\\n1\\n'; sleep 0.3; cat .refused; sleep 0.3; "
        "printf '2\\n'; sleep 0.3; cat .last) | "
        "(ulimit -f 2; exec timeout 20 \"$ZUZIDEZ\" > /dev/null 2> .errors)",
        dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(read_bytes(dir.file(".errors")),
              message("writing KOVA.CFG failed: File too large; KOVA.CFG is as it was"));
    EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kOld + kBlock + conference_block(last)}}));
}

// After a refused block, the script's dialogue sent with it is not run; one sent whole
// after a wait, its choice and answers together, is a new request and is run.
TEST(KeepingTheFile, ARequestSentWholeAfterAFailureIsRun) {
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    const Answers sent_with_it = {"8", "80", "Y", "Q", "800"};
    const Answers later = {"7", "70", "Y", "Q", "700"};
    ASSERT_LT(kOld.size() + conference_block(later).size(), 1024u);
    write_bytes(dir.file(".refused"),
                add_input({"12", "1", "N", "T", std::string(3000, '9')}) + add_input(sent_with_it));
    write_bytes(dir.file(".later"), add_input(later) + "3\n");
    const ProgramRun run = run_shell(
        "(cat .refused; sleep 0.5; cat .later) | "
        "(ulimit -f 2; exec timeout 20 \"$ZUZIDEZ\" > /dev/null 2> .errors)",
        dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(read_bytes(dir.file(".errors")),
              message("writing KOVA.CFG failed: File too large; KOVA.CFG is as it was") + kNotRun);
    EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kOld + conference_block(later)}}));
}

// A script's dialogues keep KOVA.CFG open and locked from one to the next while their
// answers are at hand; waiting for more input, the script lets others at the file, and a
// file put in KOVA.CFG's place gets the dialogues that come after.
TEST(KeepingTheFile, AScriptBetweenItsDialogues) {
    const Answers other = {"2", "22", "Y", "B", "200"};
    const Answers third = {"7", "77", "N", "C", "700"};
    {
        SCOPED_TRACE("another copy while the script waits for input");
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kOld}});
        StartedProgram script(dir.path());
        script.send(add_input(kConference));
        ASSERT_TRUE(eventually([&] { return read_bytes(dir.file("KOVA.CFG")) == kOld + kBlock; }));
        StartedProgram second(dir.path());
        second.send(add_input(other) + "3\n");
        second.end_input();
        EXPECT_TRUE(eventually([&] { return second.has_exited(); }));
        script.send(add_input(third) + "3\n");
        const ProgramRun script_run = script.wait();
        const ProgramRun second_run = second.wait();
        EXPECT_EQ(script_run.exit_status, 0);
        EXPECT_EQ(second_run.exit_status, 0);
        EXPECT_EQ(files_in(dir.path()),
                  (Files{{"KOVA.CFG",
                          kOld + kBlock + conference_block(other) + conference_block(third)}}));
    }
    {
        // The file is replaced while the second dialogue waits for its second answer:
        // its block goes to the file KOVA.CFG names when it is written, as does the
        // third's, whose answers come with the rest of the second's, all at once.
        SCOPED_TRACE("KOVA.CFG replaced inside a dialogue");
        TemporaryDirectory dir;
        make_files(dir.path(), {{"KOVA.CFG", kOld}});
        StartedProgram script(dir.path());
        script.send(add_input(kConference) + "2\n" + other[0] + "\n");
        ASSERT_TRUE(eventually([&] {
            return read_bytes(dir.file("KOVA.CFG")) == kOld + kBlock && script.waits_for_input();
        }));
        const std::string replacement = new_file(kNew);
        make_files(dir.path(), {{"KOVA.NEW", replacement}});
        ASSERT_EQ(std::rename(dir.file("KOVA.NEW").c_str(), dir.file("KOVA.CFG").c_str()), 0);
        std::string rest;
        for (std::size_t k = 1; k < other.size(); ++k)
            rest += other[k] + "\n";
        script.send(rest + add_input(third) + "3\n");
        const ProgramRun run = script.wait();
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(
            files_in(dir.path()),
            (Files{{"KOVA.CFG", replacement + conference_block(other) + conference_block(third)}}));
    }
}

TEST(KeepingTheFile, StandardInputThatCannotBeRead) {
    {
        SCOPED_TRACE("a directory");
        TemporaryDirectory dir;
        const int input = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        StartedProgram program(dir.path(), {.input = input});
        close(input);
        const ProgramRun run = program.wait();
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.errors, message("cannot read standard input: Is a directory"));
        EXPECT_EQ(files_in(dir.path()), Files{});
    }
    {
        // The connection is reset at the third question: the dialogue did not finish, and
        // the new file it made for its block is gone again; no KOVA.CFG appeared meanwhile.
        SCOPED_TRACE("a connection reset inside a dialogue");
        TemporaryDirectory dir;
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
        const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
        StartedProgram program(dir.path(), {.input = server});
        close(server);
        ASSERT_EQ(write(client, "2\n1\n12\n", 7), 7);
        ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
        const Files meanwhile = files_in(dir.path());
        ASSERT_EQ(meanwhile.size(), 1u);
        EXPECT_TRUE(meanwhile.begin()->first.starts_with("KOVA.CFG.zuzidez-"));
        EXPECT_EQ(meanwhile.begin()->second, "");
        const linger reset{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(client);
        const ProgramRun run = program.wait();
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(
            run.errors,
            message("cannot read standard input: Connection reset by peer") +
                message("the add-conference dialogue did not finish; no KOVA.CFG was written"));
        EXPECT_EQ(files_in(dir.path()), Files{});
    }
    {
        // A pipe left non-blocking by whoever started the program has nothing to read
        // now and then: that is a wait, not a failure.
        SCOPED_TRACE("a non-blocking pipe");
        TemporaryDirectory dir;
        int pipe_ends[2];
        ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC), 0);
        StartedProgram program(dir.path(), {.input = pipe_ends[0]});
        close(pipe_ends[0]);
        ASSERT_EQ(write(pipe_ends[1], "2\n1\n", 4), 4);
        ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
        const std::string rest = "12\nN\nA\n1\n3\n";
        ASSERT_EQ(write(pipe_ends[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        close(pipe_ends[1]);
        const ProgramRun run = program.wait();
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kBlock}}));
    }
}

std::string descriptor_target(pid_t pid, int fd) {
    std::error_code error;
    return std::filesystem::read_symlink(
               "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error)
        .string();
}

TEST(KeepingTheFile, ClosedStandardStreamsAreNeverKOVACFG) {
    const struct {
        const char* name;
        StartedProgram::Streams streams;
    } cases[] = {
        {"standard output closed", {.close_output = true}},
        {"standard error closed", {.close_errors = true}},
        {"both closed", {.close_output = true, .close_errors = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        StartedProgram program(dir.path(), c.streams);
        program.send("2\n1\n");
        // Inside the dialogue, KOVA.CFG open and its first answer read.
        ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
        for (int fd = 0; fd <= 2; ++fd) {
            EXPECT_EQ(descriptor_target(program.pid(), fd).find("KOVA.CFG"), std::string::npos)
                << "descriptor " << fd;
        }
        program.send("12\nN\nA\n1\n3\n");
        const ProgramRun run = program.wait();
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kBlock}}));
    }
    {
        SCOPED_TRACE("standard input closed: the end of input");
        TemporaryDirectory dir;
        StartedProgram program(dir.path(), {.close_input = true});
        const ProgramRun run = program.wait();
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(files_in(dir.path()), Files{});
    }
}

}  // namespace

namespace {

// A script's input that pauses inside a block lets KOVA.CFG's lock go, and another
// program may put a new file in its place meanwhile: that block and the next go to the
// file the name holds when each is written, none to the one it held before.
TEST(ScriptBlocks, APauseInsideABlockSendsItToTheFileTheNameHoldsThen) {
    TemporaryDirectory dir;
    make_files(dir.path(), {{"KOVA.CFG", kOld}});
    StartedProgram program(dir.path());
    program.send(add_input(kConference) + add_input(kConference) + "2\n1\n12\n");
    ASSERT_TRUE(eventually([&] { return program.waits_for_input(); }));
    write_bytes(dir.file("KOVA.NEW"), kOld);
    ASSERT_EQ(std::rename(dir.file("KOVA.NEW").c_str(), dir.file("KOVA.CFG").c_str()), 0);
    program.send("N\nA\n1\n" + add_input(kConference) + "3\n");
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(files_in(dir.path()), (Files{{"KOVA.CFG", kOld + kBlock + kBlock}}));
}

}  // namespace
