// Measures the program against the physical limits an operator meets: bytes and
// write() calls to the terminal, time to the first menu, reads of piped input, the
// time of a scripted batch beside a plain loop, and memory. Prints each figure with
// its limit; exits 1 only when a measurement itself broke.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string g_program;
bool g_broken = false;

void broken(const std::string& what) {
    std::fprintf(stderr, "measurement broken: %s\n", what.c_str());
    g_broken = true;
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string temporary_directory() {
    char pattern[] = "/tmp/zuzidez-bench-XXXXXX";
    return mkdtemp(pattern);
}

const char* const kPrompt = "ENTER A NUMBER ->";

struct PtyRun {
    std::string menu_bytes;  // all the terminal got before the first answer was typed
    double prompt_ms = -1;   // from the start to the prompt on the terminal
};

// Runs `argv` on a fresh 80x25 pseudo-terminal that answers no query, standard input
// the terminal or, with `piped_input`, a pipe; types "3" once the menu is there.
PtyRun run_in_pty(const std::vector<std::string>& argv, bool piped_input,
                  const std::string& directory) {
    PtyRun run;
    winsize size{25, 80, 0, 0};
    int master = -1;
    int input[2] = {-1, -1};
    if (piped_input && pipe(input) != 0) return run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (piped_input) {
            dup2(input[0], 0);
            close(input[1]);
        }
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("COLORTERM");
        unsetenv("NO_COLOR");
        if (chdir(directory.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (piped_input) close(input[0]);
    bool typed = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // Once the prompt is there, a short quiet spell says the menu is complete.
        const int ready = poll(&p, 1, run.prompt_ms < 0 ? 5000 : 50);
        if (ready == 0 && !typed) {
            if (run.prompt_ms < 0) break;
            const char* three = "3\n";
            if (write(piped_input ? input[1] : master, three, 2) != 2) break;
            typed = true;
            continue;
        }
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        if (!typed) {
            run.menu_bytes.append(buffer, static_cast<std::size_t>(n));
            if (run.prompt_ms < 0 && run.menu_bytes.find(kPrompt) != std::string::npos)
                run.prompt_ms = milliseconds_since(start);
        }
    }
    if (piped_input) close(input[1]);
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

// What the menu costs at the least: its visible glyphs, one colour change per run of
// equal colours, one cursor move per gap, and the erase that paints the background.
struct Minimum {
    std::size_t glyphs = 0, colours = 0, moves = 0, erase = 4;
    std::size_t total() const { return glyphs + colours + moves + erase; }
};

std::size_t utf8_length(std::uint32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

std::size_t move_length(int row, int column) {
    // ESC [ row ; column H (the next row's start is a single LF, counted by the caller)
    std::string cup = "\x1b[";
    cup += std::to_string(row + 1);
    if (column != 0) {
        cup += ';';
        cup += std::to_string(column + 1);
    }
    return cup.size() + 1;
}

Minimum minimum_of(const std::string& bytes) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    Minimum m;
    std::optional<std::pair<int, int>> colours;  // (foreground, background) in force
    int cursor_row = 0;
    int cursor_column = 0;
    for (int row = 0; row < 25; ++row) {
        int first = -1;
        int last = -1;
        for (int column = 0; column < 80; ++column) {
            VTermScreenCell c{};
            vterm_screen_get_cell(screen, VTermPos{row, column}, &c);
            if (c.chars[0] != 0 && c.chars[0] != ' ') {
                if (first < 0) first = column;
                last = column;
            }
        }
        if (first < 0) continue;
        if (cursor_row != row || cursor_column != first) {
            m.moves += (cursor_row + 1 == row && first == 0) ? 1 : move_length(row, first);
        }
        int blanks = 0;  // a run of blanks costs its length, or a move over it if less
        for (int column = first; column <= last; ++column) {
            VTermScreenCell c{};
            vterm_screen_get_cell(screen, VTermPos{row, column}, &c);
            const bool blank = c.chars[0] == 0 || c.chars[0] == ' ';
            if (blank) {
                ++blanks;
                continue;  // a blank shows its background alone
            }
            if (blanks > 0)
                m.glyphs += std::min<std::size_t>(blanks, 3 + std::to_string(blanks).size());
            blanks = 0;
            m.glyphs += utf8_length(c.chars[0]);
            const std::pair<int, int> here{VTERM_COLOR_IS_INDEXED(&c.fg) ? c.fg.indexed.idx : -1,
                                           VTERM_COLOR_IS_INDEXED(&c.bg) ? c.bg.indexed.idx : -1};
            if (!colours || *colours != here) {
                // ESC [ 9x m, or with the background too ESC [ 9x ; 4x m
                m.colours += (colours && colours->second == here.second) ? 5 : 8;
                colours = here;
            }
        }
        cursor_row = row;
        cursor_column = last + 1;
    }
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    if (pos.row != cursor_row || pos.col != cursor_column) m.moves += move_length(pos.row, pos.col);
    vterm_free(vt);
    return m;
}

// Runs a shell command line, returning its wall time in milliseconds.
double timed_shell(const std::string& command) {
    const Clock::time_point start = Clock::now();
    const int status = std::system(command.c_str());
    const double ms = milliseconds_since(start);
    if (status != 0) broken("command failed: " + command);
    return ms;
}

// Runs the program without a terminal, standard input from `input_file`, standard
// output thrown away; returns its wall time from fork to exit in milliseconds.
double run_unattended(const std::string& input_file, const std::string& directory) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int in = open(input_file.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || chdir(directory.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        execl(g_program.c_str(), "zuzidez", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = milliseconds_since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) broken("an unattended run failed");
    return ms;
}

std::string conference_input(int count) {
    std::string input;
    for (int n = 0; n < count; ++n)
        input += "2\n1\n12\nN\nA\n1\n";
    return input + "3\n";
}

// The same bytes with the least work: open for appending, one write, close.
double plain_loop_ms(int count, const std::string& directory) {
    const std::string block =
        "\r\nCONF      = 1\r\n  HUBNUM  = 12\r\n  PRIVATE = N\r\n  TAG     = A\r\n  NEXTMSG = "
        "1\r\n";
    const std::string path = directory + "/PLAIN.CFG";
    std::filesystem::remove(path);
    const Clock::time_point start = Clock::now();
    for (int n = 0; n < count; ++n) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0 || write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
            broken("plain loop could not write");
        }
        close(fd);
    }
    return milliseconds_since(start);
}

int count_matches(const std::string& text, const std::regex& pattern) {
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                                          std::sregex_iterator()));
}

struct Figure {
    std::string name;
    double value;
    double limit;
    std::string unit;
    std::string how;
};

// A figure without a limit (0) is reported only.
void print(const Figure& f) {
    std::printf("%-60s %9.3f %-6s", f.name.c_str(), f.value, f.unit.c_str());
    if (f.limit > 0)
        std::printf(" limit %7.3f  %s", f.limit, f.value <= f.limit ? "met" : "MISSED");
    std::printf("\n    how: %s\n", f.how.c_str());
}

// ---- zuzidez --check on 100 MB, beside wc -l on the same file

// Runs `argv` with standard output thrown away: its wall time from fork to exit in
// milliseconds; its exit status in `status` (-1 if it did not exit).
double timed_run(const std::vector<std::string>& argv, int& status) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open("/dev/null", O_WRONLY);
        if (out < 0) _exit(126);
        dup2(out, 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    const double ms = milliseconds_since(start);
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return ms;
}

// GNU time's %M of `--check file`, in MiB; a non-zero exit puts a line before it.
double check_peak_mib(const std::string& file, const std::string& directory) {
    const std::string peak_file = directory + "/.check-peak";
    const std::string command = "/usr/bin/time -f %M -o '" + peak_file + "' '" + g_program +
                                "' --check '" + file + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) == -1) broken("could not run " + command);
    const std::string peak = read_file(peak_file);
    return std::atof(peak.substr(peak.rfind('\n', peak.size() - 2) + 1).c_str()) / 1024;
}

// KOVA.CFG as the program writes it from `input` (menu choices and answers) in
// `directory`.
std::string written_by_program(const std::string& input, const std::string& directory) {
    const std::string input_file = directory + "/.check-input";
    { std::ofstream(input_file, std::ios::binary) << input + "3\n"; }
    std::filesystem::remove(directory + "/KOVA.CFG");
    run_unattended(input_file, directory);
    return read_file(directory + "/KOVA.CFG");
}

std::string conferences_input(int first, int count) {
    std::string input;
    for (int n = first; n < first + count; ++n)
        input +=
            "2\n" + std::to_string(n) + "\n12\nN\n" + static_cast<char>('A' + n % 26) + "\n1\n";
    return input;
}

// The worked example and 26 conferences, one per tag letter, as the program writes them,
// then its seven free-text answers (lines 3 to 8 and 13) lengthened to make `bytes`:
// every line still an entry the program could have written, so nothing is found.
std::string valid_config_of(std::size_t bytes, const std::string& directory) {
    const std::string written = written_by_program(
        "1\nWILDCAT3\nC:\\MAIL\\WORK\nC:\\MAIL\\QWK\nC:\\MAIL\\REP\nC:\\MAIL\\MAIL.LOG\n"
        "PKZIP -es ! , PKUNZIP -o !\nN\nY\nN\nY\nTHE SYSOP\nA,Imported from the hub\n"
        "B,Sent from this board\n\n\n\n\n\n\n\n\n\n\n" +
            conferences_input(1, 26),
        directory);
    const std::size_t padding = (bytes - std::min(bytes, written.size())) / 7;
    std::string file;
    std::size_t line = 0;
    for (std::size_t at = 0, end; (end = written.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
        ++line;
        file.append(written, at, end - at);
        if ((line >= 3 && line <= 8) || line == 13) file.append(padding, 'x');
        file += "\r\n";
    }
    return file;
}

// The last line --check prints on `file`: what it holds and how many problems.
std::string summary_of(const std::string& file) {
    const std::string command = "'" + g_program + "' --check '" + file + "' | tail -n 1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string summary = read ? line : "";
    if (!summary.empty() && summary.back() == '\n') summary.pop_back();
    const std::size_t colon = summary.find(": ");
    if (colon == std::string::npos) broken("no summary from --check on " + file);
    return colon == std::string::npos ? summary : summary.substr(colon + 2);
}

struct CheckTimes {
    double check_ms;
    double wc_ms;
    int status;
};

// Medians of `repeats` runs of each, interleaved, after one of each to warm the cache.
CheckTimes time_check_beside_wc(const std::string& file, int repeats) {
    int status = 0;
    int wc_status = 0;
    timed_run({g_program, "--check", file}, status);
    timed_run({"wc", "-l", file}, wc_status);
    std::vector<double> check, wc;
    for (int n = 0; n < repeats; ++n) {
        check.push_back(timed_run({g_program, "--check", file}, status));
        wc.push_back(timed_run({"wc", "-l", file}, wc_status));
    }
    if (wc_status != 0) broken("wc -l failed on " + file);
    return {median(check), median(wc), status};
}

void measure_check(const std::string& dir, int repeats, std::vector<Figure>& figures) {
    const std::string work = dir + "/check";
    std::filesystem::create_directory(work);
    const std::size_t kHundredMegabytes = 100u << 20;
    const std::string valid = work + "/VALID.CFG";
    { std::ofstream(valid, std::ios::binary) << valid_config_of(kHundredMegabytes, work); }
    // The other shape of a big file: a script that added every conference number, run
    // again and again; every number and tag letter repeats, and the table of numbers is
    // filled.
    const std::string blocks = work + "/BLOCKS.CFG";
    {
        const std::string all_numbers = written_by_program(conferences_input(0, 65536), work);
        std::ofstream out(blocks, std::ios::binary);
        for (std::size_t size = 0; size < kHundredMegabytes; size += all_numbers.size())
            out << all_numbers;
    }
    const CheckTimes v = time_check_beside_wc(valid, repeats);
    if (v.status != 0) broken("--check found problems in the valid 100 MB file");
    const CheckTimes b = time_check_beside_wc(blocks, repeats);
    if (b.status != 1) broken("--check found nothing in the repeated conferences");
    std::printf(
        "--check on 100 MB: valid %.1f ms, wc -l %.1f ms; repeated conferences %.1f ms, "
        "wc -l %.1f ms\n",
        v.check_ms, v.wc_ms, b.check_ms, b.wc_ms);
    const std::string how = "wall time, fork to exit, output to /dev/null, median of " +
                            std::to_string(repeats) + " interleaved with wc -l, file in the cache";
    figures.push_back(
        {"--check on a valid 100 MB KOVA.CFG / wc -l on it", v.check_ms / v.wc_ms, 1.5, "ratio",
         how + "; the example with its seven free-text answers 15 MB each, 26 conferences"});
    figures.push_back({"--check on 100 MB of conferences repeated / wc -l on it",
                       b.check_ms / b.wc_ms, 0, "ratio", how + "; " + summary_of(blocks)});
    for (const auto& [name, file] : {std::pair{"valid 100 MB file", valid},
                                     std::pair{"100 MB of repeated conferences", blocks}}) {
        figures.push_back({std::string("peak memory of --check on the ") + name,
                           check_peak_mib(file, work), 2, "MiB",
                           "GNU time %M (with time's own pages); the limit is the program's "
                           "1.5 MiB and the 0.5 MiB table of the 65,536 conference numbers, "
                           "filled by the second file"});
    }
    std::filesystem::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure PROGRAM [--short]\n");
        return 2;
    }
    g_program = std::filesystem::absolute(argv[1]).string();
    const bool quick = argc > 2 && std::string(argv[2]) == "--short";
    const int repeats = quick ? 3 : 15;
    const std::string dir = temporary_directory();
    const std::string q = "'" + g_program + "'";
    std::vector<Figure> figures;

    // Bytes of one menu screen.
    const PtyRun menu = run_in_pty({g_program}, false, dir);
    if (menu.prompt_ms < 0) broken("no menu prompt on the terminal");
    const Minimum least = minimum_of(menu.menu_bytes);
    std::printf(
        "menu: %zu bytes sent; least %zu (glyphs %zu, colour changes %zu, cursor moves %zu, erase "
        "%zu)\n",
        menu.menu_bytes.size(), least.total(), least.glyphs, least.colours, least.moves,
        least.erase);
    figures.push_back(
        {"bytes for one menu screen / the least it takes",
         static_cast<double>(menu.menu_bytes.size()) / static_cast<double>(least.total()), 1.05,
         "ratio",
         "pty capture at 80x25 up to the prompt, least worked out from the cells (libvterm)"});

    // write() calls to the terminal for the input "3".
    const std::string trace = dir + "/.trace";
    run_in_pty({"strace", "-f", "-qq", "-e", "trace=openat,write", "-o", trace, g_program}, false,
               dir);
    const std::string traced = read_file(trace);
    std::smatch tty;
    int writes = -1;
    if (std::regex_search(traced, tty,
                          std::regex("openat\\([^\\n]*\"/dev/tty\"[^\\n]*\\) = (\\d+)"))) {
        writes = count_matches(traced, std::regex("write\\(" + tty[1].str() + ","));
    } else {
        broken("strace shows no /dev/tty");
    }
    figures.push_back({"write() calls to the terminal, input \"3\"", static_cast<double>(writes), 3,
                       "calls", "strace -e trace=openat,write in a pty"});

    // Time to the first menu.
    for (const bool piped : {false, true}) {
        std::vector<double> times;
        for (int n = 0; n < repeats; ++n) {
            const PtyRun r = run_in_pty({g_program}, piped, dir);
            if (r.prompt_ms < 0) broken("no prompt");
            times.push_back(r.prompt_ms);
        }
        figures.push_back({std::string("first menu on the terminal, input ") +
                               (piped ? "a pipe" : "the terminal"),
                           median(times), 5, "ms",
                           "fork to the prompt's bytes on the pty master, median of " +
                               std::to_string(repeats) + "; the pty answers no query"});
    }

    // Reads of piped input, and the scripted batch beside a plain loop.
    const int dialogues = 2000;
    const std::string input_file = dir + "/.input";
    { std::ofstream(input_file, std::ios::binary) << conference_input(dialogues); }
    const auto input_bytes = static_cast<double>(std::filesystem::file_size(input_file));
    const std::string work = dir + "/work";
    std::filesystem::create_directory(work);
    const std::string config = work + "/KOVA.CFG";
    timed_shell("cd '" + work + "' && rm -f KOVA.CFG && cat '" + input_file +
                "' | setsid strace -qq -e trace=read -o '" + trace + "' " + q + " > /dev/null");
    const int reads = count_matches(read_file(trace), std::regex("read\\(0,"));
    if (reads <= 0) broken("no reads of standard input traced");
    figures.push_back({"read() calls per 4 KiB of piped input", reads / (input_bytes / 4096), 1,
                       "calls",
                       "strace -e trace=read, " + std::to_string(static_cast<long>(input_bytes)) +
                           " bytes from a pipe"});
    std::vector<double> batch, plain;
    for (int n = 0; n < repeats; ++n) {
        std::filesystem::remove(config);
        batch.push_back(run_unattended(input_file, work));
        plain.push_back(plain_loop_ms(dialogues, work));
    }
    const std::string expected_size = std::to_string(dialogues * 78);
    if (std::filesystem::file_size(work + "/KOVA.CFG") !=
        static_cast<std::uintmax_t>(dialogues * 78))
        broken("the batch did not write " + expected_size + " bytes");
    std::printf("batch of %d conferences: %.2f ms; plain loop: %.2f ms\n", dialogues, median(batch),
                median(plain));
    figures.push_back(
        {"2,000 conferences unattended / a plain open-write-close loop",
         median(batch) / median(plain), 3, "ratio",
         "wall time, fork to exit of whole runs (start, reading, the sync at the end), input "
         "from a file, beside the loop in this process, median of " +
             std::to_string(repeats)});

    // A dialogue's cost does not grow with the file.
    std::vector<double> big;
    batch.clear();
    for (int n = 0; n < repeats; ++n) {
        std::filesystem::remove(config);
        batch.push_back(run_unattended(input_file, work));
        std::filesystem::remove(config);
        { std::ofstream(config, std::ios::binary); }
        std::filesystem::resize_file(config, 100u << 20);
        big.push_back(run_unattended(input_file, work));
    }
    figures.push_back({"2,000 conferences appended to 100 MB / to an empty file",
                       median(big) / median(batch), 1.05, "ratio",
                       "wall time, median of " + std::to_string(repeats) + ", runs interleaved"});

    // Start-up without a terminal.
    const std::string three = dir + "/.three";
    { std::ofstream(three) << "3\n"; }
    std::vector<double> start;
    for (int n = 0; n < repeats; ++n)
        start.push_back(run_unattended(three, work));
    figures.push_back({"start-up without a terminal, input \"3\"", median(start), 0, "ms",
                       "wall time, fork to exit, median of " + std::to_string(repeats)});
    const std::string peak_file = dir + "/.peak";
    timed_shell("printf '3\\n' | setsid /usr/bin/time -f %M -o '" + peak_file + "' " + q +
                " > /dev/null");
    const double peak = std::atof(read_file(peak_file).c_str()) / 1024;
    if (peak <= 0) broken("no peak memory");
    figures.push_back({"peak memory without a terminal, input \"3\"", peak, 1.5, "MiB",
                       "GNU time %M (an upper bound: it counts time's own pages before the exec)"});

    measure_check(dir, repeats, figures);

    std::printf("\n");
    for (const Figure& f : figures)
        print(f);
    std::filesystem::remove_all(dir);
    return g_broken ? 1 : 0;
}
