/*
 * Runs the program's ways of writing KOVA.CFG in a forked child and judges what they leave on
 * disk. writer_paths lists the cases, each with the files before, the input or arguments, and the
 * states the written file may pass through, from the untouched one to the finished one.
 * run_in_child carries out a case under an injection, and the child hands back its calls and
 * messages through two files, which the parent reads once it has ended. breaks_the_rule then
 * compares the directory and the messages with those states, and returns an empty string or the
 * first rule broken.
 */
#include "writer_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SOURCE/changes/change_file.hpp"
#include "SOURCE/command_line.hpp"
#include "SOURCE/dialogues/menu.hpp"
#include "SOURCE/run/run.hpp"
#include "console/console.hpp"
#include "console/painter/terminal_profile.hpp"
#include "emulated_terminal.hpp"
#include "test_support.hpp"

namespace {

using Answers = std::vector<std::string>;

// One configuration with a conference block at its end. kOlder and kNew differ from it in their
// bytes, so a check can tell which of them a file holds.
const std::string kOld =
    new_file(new_file_answers("old ")) + conference_block({"7", "70", "Y", "Q", "700"});
const std::string kOlder = "OLDER BACKUP\r\n";
const std::string kNew = new_file(new_file_answers("new "));
const std::string kFirst = conference_block({"1", "12", "N", "A", "1"});
// kOld as --set SYSTEM=changed leaves it.
const std::string kOldSet = [] {
    std::string file = kOld;
    const std::string line = "SYSTEM   = old 1\r\n";
    // Were the line not found, replace would throw out_of_range at start-up rather than leave a
    // copy equal to kOld.
    file.replace(file.find(line), line.size(), "SYSTEM   = changed\r\n");
    return file;
}();
const std::string kSecond = conference_block({"2", "22", "Y", "B", "200"});
const std::string kCreate = create_input(new_file_answers("new ")) + "3\n";
const std::string kTwoBlocks =
    add_input({"1", "12", "N", "A", "1"}) + add_input({"2", "22", "Y", "B", "200"}) + "3\n";

// As main makes the changes a command line asks for.
int run_change(const WriterPath& path, std::FILE* errors) {
    // The strings are complete before argv takes pointers into them, as a later growth of words
    // would move them.
    std::vector<std::string> words = {"zuzidez"};
    words.insert(words.end(), path.arguments.begin(), path.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // argv ends with a null pointer as in main, and it is not counted: --restore gives two words
    // and three pointers.
    argv.push_back(nullptr);
    zuzidez::ScriptAnswers script_answers = zuzidez::ScriptAnswers::checked;
    zuzidez::ChangeList changes;
    if (const auto status = zuzidez::answer_command_line(static_cast<int>(words.size()),
                                                         argv.data(), script_answers, changes))
        return *status;
    return zuzidez::change_configuration(changes, errors);
}

// Arguments take the way of the command line, at_terminal plays the keys to an emulated terminal,
// and otherwise the input is read as a script. Each way gives the exit status of the run.
int run_menu(const WriterPath& path, std::FILE* errors) {
    if (!path.arguments.empty()) return run_change(path, errors);
    if (path.at_terminal) {
        EmulatedTerminal terminal;
        std::string keys = path.input;
        // The Enter key sends CR, where a script's lines end in LF.
        for (char& c : keys) {
            if (c == '\n') c = '\r';
        }
        terminal.type(keys);
        console::TerminalProfile profile;
        zuzidez::Run run{console::Console::on_terminal(terminal, profile), errors};
        return zuzidez::menu_loop(run);
    }
    std::size_t at = 0;
    const std::string input = path.input;
    zuzidez::Run run{console::Console::unattended([&](char* buffer, std::size_t size) {
                         // Acts as read does: ten bytes of input with a buffer of four come as 4,
                         // 4 and 2, then 0 for the end.
                         const std::size_t n = std::min(size, input.size() - at);
                         input.copy(buffer, n, at);
                         at += n;
                         return static_cast<std::ptrdiff_t>(n);
                     }),
                     errors};
    return zuzidez::menu_loop(run);
}

// The length goes first, so the text may hold line ends and zero bytes. Native sizes will do,
// since writer and reader are one program, forked.
void put_string(std::ofstream& out, const std::string& text) {
    const std::size_t size = text.size();
    out.write(reinterpret_cast<const char*>(&size), sizeof size);
    out.write(text.data(), static_cast<std::streamsize>(size));
}

std::string get_string(std::ifstream& in) {
    std::size_t size = 0;
    in.read(reinterpret_cast<char*>(&size), sizeof size);
    std::string text(size, '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    return text;
}

// Numbers of different types take the same width in the record, so a flag, an inode and an offset
// are read back by the one get_number, which casts to the type asked for.
template <typename Number>
void put_number(std::ofstream& out, Number n) {
    const long long value = static_cast<long long>(n);
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename Number>
Number get_number(std::ifstream& in) {
    long long value = 0;
    in.read(reinterpret_cast<char*>(&value), sizeof value);
    return static_cast<Number>(value);
}

// The fields are written in the order in which load reads them. The record has no names or tags,
// so a change here needs the same one there.
void save(const injected::Calls& calls, const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    put_number(out, calls.injected());
    put_number(out, calls.made().size());
    for (const injected::Made& m : calls.made()) {
        put_string(out, m.name);
        put_string(out, m.what);
    }
    put_number(out, calls.operations().size());
    for (const injected::Operation& o : calls.operations()) {
        put_number(out, static_cast<int>(o.kind));
        put_string(out, o.path);
        put_string(out, o.to);
        put_number(out, o.inode);
        put_number(out, o.offset);
        put_number(out, o.length);
        put_string(out, o.bytes);
    }
}

void load(ChildRun& run, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // A child killed before save leaves no record, and run keeps its lists as they were.
    if (!in) return;
    run.injected = get_number<bool>(in);
    const auto made = get_number<std::size_t>(in);
    for (std::size_t k = 0; k < made && in; ++k) {
        injected::Made m;
        m.name = get_string(in);
        m.what = get_string(in);
        run.made.push_back(std::move(m));
    }
    const auto operations = get_number<std::size_t>(in);
    for (std::size_t k = 0; k < operations && in; ++k) {
        injected::Operation o{};
        o.kind = static_cast<injected::Operation::Kind>(get_number<int>(in));
        o.path = get_string(in);
        o.to = get_string(in);
        o.inode = get_number<ino_t>(in);
        o.offset = get_number<off_t>(in);
        o.length = get_number<off_t>(in);
        o.bytes = get_string(in);
        run.operations.push_back(std::move(o));
    }
}

std::optional<std::string> bytes_of(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file gives that file's bytes. A missing
    // file and a directory give nullopt, which differs from the empty string of an empty file.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return read_bytes(path);
}

bool one_of(const std::optional<std::string>& bytes,
            const std::vector<std::optional<std::string>>& states) {
    return std::find(states.begin(), states.end(), bytes) != states.end();
}

std::string shown(const std::optional<std::string>& bytes) {
    if (!bytes) return "no file";
    return std::to_string(bytes->size()) + " bytes \"" + bytes->substr(0, 60) + "...\"";
}

bool same_inode(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // An inode number is unique within one device only, so both are compared. A name that is
    // missing makes the answer false.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_ino == second.st_ino && first.st_dev == second.st_dev;
}

std::string names_of(const Files& files) {
    std::string names;
    for (const auto& entry : files)
        names += entry.first + " ";
    return names;
}

bool says(const std::string& errors, const std::string& text) {
    return errors.find(text) != std::string::npos;
}

std::size_t conference_count(const std::string& bytes) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find(kConferenceKeys[0]); at != std::string::npos;
         at = bytes.find(kConferenceKeys[0], at + 1)) {
        // The key counts at the start of a line alone. In kFirst it stands at index 2, after the
        // CR LF of the empty line, and adds one.
        if (at == 0 || bytes[at - 1] == '\n') ++count;
    }
    return count;
}

// What a script says once entry 1 has moved the old file's conferences into KOVA.BAK,
// where the operator would not look for them: with their count, or without it where
// KOVA.BAK could not be read again to count them.
std::vector<std::string> conferences_moved_aside(std::size_t count) {
    const std::string conferences =
        count == 1 ? "1 conference" : std::to_string(count) + " conferences";
    return {"zuzidez: KOVA.CFG written: a new file; the old one, with its " + conferences +
                ", is KOVA.BAK\n",
            "zuzidez: KOVA.CFG written: a new file; the old one is KOVA.BAK\n"};
}

}  // namespace

// In whole the first state is the file before the run, the last the finished one, and those
// between are what a script leaves after each block. breaks_the_rule relies on that order. An
// empty optional, written {}, means no file.
const std::vector<WriterPath>& writer_paths() {
    static const std::vector<WriterPath> paths = {
        {.name = "entry 1 beside the old file",
         .before = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlder}},
         .input = kCreate,
         .whole = {kOld, kNew}},
        {.name = "entry 1 in place (KOVA.CFG has a second name)",
         .before = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlder}},
         .input = kCreate,
         .whole = {kOld, kNew},
         .in_place = true},
        {.name = "entry 1 with no KOVA.CFG", .before = {}, .input = kCreate, .whole = {{}, kNew}},
        {.name = "entry 1 through a symbolic link",
         .before = {{"KOVA.CFG", symlink_to("sub/real.cfg")},
                    {"sub", kDirectoryEntry},
                    {"sub/real.cfg", kOld},
                    {"KOVA.BAK", kOlder}},
         .input = kCreate,
         .target = "sub/real.cfg",
         .whole = {kOld, kNew}},
        {.name = "a script's two blocks",
         .before = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlder}},
         .input = kTwoBlocks,
         .whole = {kOld, kOld + kFirst, kOld + kFirst + kSecond}},
        {.name = "a script's two blocks with no KOVA.CFG",
         .before = {},
         .input = kTwoBlocks,
         .whole = {{}, kFirst, kFirst + kSecond}},
        {.name = "entry 2 at a terminal",
         .before = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlder}},
         .input = add_input({"1", "12", "N", "A", "1"}) + "3\n",
         .at_terminal = true,
         .whole = {kOld, kOld + kFirst}},
        // Changes by name: the old file's bytes around the change copied by the kernel.
        {.name = "--set beside the old file",
         .before = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlder}},
         .input = "",
         .whole = {kOld, kOldSet},
         .arguments = {"--set", "SYSTEM=changed"}},
        {.name = "--set in place (KOVA.CFG has a second name)",
         .before = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlder}},
         .input = "",
         .whole = {kOld, kOldSet},
         .in_place = true,
         .arguments = {"--set", "SYSTEM=changed"}},
        {.name = "--set through a symbolic link",
         .before = {{"KOVA.CFG", symlink_to("sub/real.cfg")},
                    {"sub", kDirectoryEntry},
                    {"sub/real.cfg", kOld},
                    {"KOVA.BAK", kOlder}},
         .input = "",
         .target = "sub/real.cfg",
         .whole = {kOld, kOldSet},
         .arguments = {"--set", "SYSTEM=changed"}},
        {.name = "several changes, the file made whole in memory",
         .before = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlder}},
         .input = "",
         .whole = {kOld, kOldSet + kFirst},
         .arguments = {"--set", "SYSTEM=changed", "--add-conference=1,12,N,A,1"}},
        {.name = "--restore",
         .before = {{"KOVA.CFG", kOld}, {"KOVA.BAK", kOlder}},
         .input = "",
         .whole = {kOld, kOlder},
         .arguments = {"--restore"}},
    };
    return paths;
}

ChildRun run_in_child(const WriterPath& path, const std::string& directory,
                      const injected::Injection& injection) {
    const std::string record = directory + "/.record";
    const std::string errors_file = directory + "/.errors";
    // A record from an earlier run would otherwise be taken for this one's if the child is killed
    // before it saves.
    std::filesystem::remove(record);
    // The second name is what makes this case one of writing in place. It is made once, and a
    // further run in the same directory finds it there.
    if (path.in_place && ::access((directory + "/other.cfg").c_str(), F_OK) != 0)
        ::link((directory + "/KOVA.CFG").c_str(), (directory + "/other.cfg").c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        // A status of its own tells this failure from the results of a run; breaks_the_rule
        // reports it as neither 0 nor 1.
        if (::chdir(directory.c_str()) != 0) ::_exit(100);
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        std::FILE* errors = std::fopen(".errors", "w");
        int status = 0;
        {
            // The inner block destroys calls before the child ends, as _exit runs no destructors.
            injected::Calls calls(injection);
            status = run_menu(path, errors);
            save(calls, ".record");
        }
        // _exit does not flush stdio, so without this the messages still in the buffer would be
        // lost. That can happen to a killed child, whose messages are not judged.
        std::fclose(errors);
        ::_exit(status);
    }
    ChildRun run;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (std::filesystem::exists(errors_file)) run.errors = read_bytes(errors_file);
    load(run, record);
    // Both files go once read, so that a look at the directory afterwards finds what the run
    // itself left.
    std::filesystem::remove(record);
    std::filesystem::remove(errors_file);
    return run;
}

ChildRun run_again(const std::string& directory, const std::string& input) {
    WriterPath again{.name = "the next run", .before = {}, .input = input, .whole = {}};
    return run_in_child(again, directory);
}

std::string breaks_the_rule(const WriterPath& path, const Files& after,
                            const std::string& directory, const ChildRun& run, bool killed) {
    // Read from the file written in the end, which behind a symbolic link is sub/real.cfg and not
    // KOVA.CFG.
    const std::optional<std::string> target = bytes_of(directory + "/" + path.target);
    const std::optional<std::string> backup = bytes_of(directory + "/KOVA.BAK");
    const std::optional<std::string>& old = path.whole.front();
    const std::optional<std::string>& finished = path.whole.back();
    std::optional<std::string> older;
    if (path.before.count("KOVA.BAK")) older = path.before.at("KOVA.BAK");
    // A file written in place passes through half-written states, and a kill may leave one of
    // them. That is excused here and made up for below: KOVA.BAK then has to hold the old bytes.
    const bool cut_in_place = path.in_place && killed && !one_of(target, path.whole);
    if (!one_of(target, path.whole) && !cut_in_place)
        return "KOVA.CFG is neither the old nor the new file: " + shown(target);
    // KOVA.BAK is an earlier whole configuration: the one before, or the old file.
    std::vector<std::optional<std::string>> backups = {older};
    if (old && !old->empty()) backups.push_back(old);
    if (!one_of(backup, backups)) return "KOVA.BAK is no earlier file: " + shown(backup);
    // Were both names one file, writing in place would overwrite the backup together with the
    // original.
    if (backup && same_inode(directory + "/KOVA.BAK", directory + "/" + path.target))
        return "KOVA.BAK is a second name of KOVA.CFG";
    if (cut_in_place && backup != old) return "KOVA.CFG was cut with the old bytes nowhere";
    // Names beside those the dialogue writes stay as they were.
    Files others = without_own_files(after);
    Files others_before = path.before;
    for (const char* written : {"KOVA.CFG", "KOVA.BAK"}) {
        // KOVA.CFG is set aside only where it is the file written. Behind a symbolic link it stays
        // in the comparison, so a link replaced by a plain file is reported.
        if (std::string(written) == path.target || std::string(written) == "KOVA.BAK") {
            others.erase(written);
            others_before.erase(written);
        }
    }
    others.erase("other.cfg");  // the second name of a file written in place
    for (auto* files : {&others, &others_before})
        std::erase_if(*files, [](const auto& entry) { return entry.first.starts_with("sub"); });
    if (others != others_before) return "other names changed: " + names_of(others);
    // A kill may leave files of the program's own and messages cut off, so the rest applies to
    // runs that ended by themselves.
    if (killed) return "";
    if (after != without_own_files(after)) return "a file of the program's own is left";
    // A copy, from which a correct notice is taken out, so that what remains can be judged by
    // itself.
    std::string e = run.errors;
    // Conferences this run moved aside are told of in a script, whatever comes after; a
    // change by name keeps them, or puts back the file KOVA.BAK held when asked to.
    const bool moved_aside = !path.at_terminal && path.arguments.empty() && old && backup == old &&
                             backup != older && conference_count(*old) > 0;
    bool told_moved_aside = false;
    for (const std::string& notice : conferences_moved_aside(old ? conference_count(*old) : 0)) {
        const std::size_t at = e.find(notice);
        if (at == std::string::npos) continue;
        if (!moved_aside) return "says the old file's conferences are in KOVA.BAK: " + e;
        e.erase(at, notice.size());
        told_moved_aside = true;
        break;
    }
    // A notice with the right count is gone by now. With one conference in the old file, a message
    // of 2 conferences matched neither form and is still here.
    if (says(e, "the old one, with its")) return "miscounts the conferences in KOVA.BAK: " + e;
    if (run.exit_status == 0) {
        if (moved_aside && !told_moved_aside)
            return "exit 0 without saying the old file's conferences are in KOVA.BAK";
        if (!e.empty()) return "exit 0 with a message: " + e;
        if (target != finished) return "exit 0, yet KOVA.CFG is not the whole new file";
        return "";
    }
    if (run.exit_status != 1) return "exit status " + std::to_string(run.exit_status);
    if (!says(e, "KOVA.CFG")) return "a failure that does not name KOVA.CFG: " + e;
    // As it was before the dialogue that failed: a script's earlier blocks are in.
    const std::vector<std::optional<std::string>> before_a_dialogue(path.whole.begin(),
                                                                    path.whole.end() - 1);
    // Refused before the dialogue's first question: it wrote nothing.
    const bool refused = e.starts_with("zuzidez: cannot write KOVA.CFG") ||
                         (e.starts_with("zuzidez: cannot keep the old KOVA.CFG as KOVA.BAK") &&
                          !says(e, "as it was"));
    if (refused && (!one_of(target, before_a_dialogue) || backup != older))
        return "refused before the dialogue, yet the files changed: " + e;
    // The words may refer to the state after an earlier block: a script whose second block fails
    // leaves kOld and kFirst, which is in before_a_dialogue, while the finished file is not.
    if (says(e, "KOVA.CFG is as it was") && !one_of(target, before_a_dialogue))
        return "says KOVA.CFG is as it was, but it is " + shown(target);
    if (says(e, "no KOVA.CFG was written") && target)
        return "says no KOVA.CFG was written, but it is " + shown(target);
    // Written by the dialogue that failed to bring it to disk: a script's later ones
    // are not run then.
    const std::vector<std::optional<std::string>> after_a_dialogue(path.whole.begin() + 1,
                                                                   path.whole.end());
    // The untouched file is left out of this list, so the claim has to be borne out by the bytes
    // of at least one dialogue.
    if (says(e, "KOVA.CFG is written") && !one_of(target, after_a_dialogue))
        return "says KOVA.CFG is written, but it is " + shown(target);
    if (says(e, "holds the blocks") && target != finished)
        return "says KOVA.CFG holds the blocks, but it is " + shown(target);
    if (says(e, "KOVA.BAK is as it was") && backup != older)
        return "says KOVA.BAK is as it was, but it is " + shown(backup);
    if (says(e, "the old one is KOVA.BAK") && backup != old)
        return "says the old file is KOVA.BAK, but it is " + shown(backup);
    // A failure has to tell the operator what the file now holds, so a message that uses none of
    // these phrases is itself a broken rule.
    if (!refused && !says(e, "as it was") && !says(e, "no KOVA.CFG was written") &&
        !says(e, "is written") && !says(e, "holds the blocks"))
        return "a failure that does not say what KOVA.CFG holds: " + e;
    return "";
}
