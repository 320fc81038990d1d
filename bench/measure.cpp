// Measures the program against the physical limits an operator meets: the bytes of every
// screen step beside the least it takes, write() and other system calls at the terminal,
// the time from a key to what it shows, time to the first menu, reads of piped input,
// unattended batches beside a plain loop, memory, and the painter's instructions per
// question step. Prints each figure with its limit and exits 1 when a count (bytes,
// calls, memory) missed its limit or a measurement itself broke; a timing over its limit
// is printed, and the machine's speed never fails the run.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "common.hpp"
#include "terminal_steps.hpp"
#include "tests/support/dialogue_fixture.hpp"
#include "unattended.hpp"

namespace {

using namespace bench;

std::string g_program;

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
        exec_or_exit(argv);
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

int count_matches(const std::string& text, const std::regex& pattern) {
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                                          std::sregex_iterator()));
}

// The sibling programs of this one, built beside it.
std::string beside_this_program(const std::string& name) {
    return (std::filesystem::canonical("/proc/self/exe").parent_path() / name).string();
}

// Instructions inside Painter::update for each question step of a new file's first
// screen, counted by callgrind, beside the cells the step changes.
void measure_update_instructions(std::vector<Figure>& figures, const std::string& dir) {
    const std::string out = dir + "/callgrind.out";
    const std::string listing = dir + "/steps";
    const std::string command =
        "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file='" + out + "' '" +
        beside_this_program("hot_paths") + "' --question-steps > '" + listing + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        broken("callgrind did not run the question steps");
        return;
    }
    long updates = 0, cells = 0, bytes = 0;
    if (std::sscanf(read_file(listing).c_str(), "updates %ld changed_cells %ld bytes %ld", &updates,
                    &cells, &bytes) != 3 ||
        updates <= 0) {
        broken("no question steps painted under callgrind");
        return;
    }
    std::smatch totals;
    const std::string counted = read_file(out);
    if (!std::regex_search(counted, totals, std::regex("\\ntotals: (\\d+)"))) {
        broken("no totals from callgrind");
        return;
    }
    const double instructions = std::stod(totals[1]) / static_cast<double>(updates);
    char how[200];
    std::snprintf(how, sizeof how,
                  "callgrind, Ir inside the update alone, mean of %ld steps that changed %.1f "
                  "cells and sent %.1f bytes each",
                  updates, static_cast<double>(cells) / static_cast<double>(updates),
                  static_cast<double>(bytes) / static_cast<double>(updates));
    figures.push_back({"instructions per Painter::update, a question step", instructions,
                       std::nullopt, "Ir", how, FigureKind::count});
    figures.push_back({"instructions per changed cell, a question step",
                       instructions * static_cast<double>(updates) / static_cast<double>(cells),
                       std::nullopt, "Ir", "the same, divided by the cells the steps changed",
                       FigureKind::count});
}

// The parts measured in terminal_steps.cpp, each of one kind: the screen steps' figures
// are bytes, the latencies times.
void measure_screen_steps_as_counts(const Programs& programs, std::vector<Figure>& figures) {
    const std::size_t first = figures.size();
    measure_screen_steps(programs, figures);
    sort_figures_from(figures, first, FigureKind::count);
}

void measure_key_latency_as_timings(const Programs& programs, std::vector<Figure>& figures) {
    const std::size_t first = figures.size();
    measure_key_latency(programs, figures);
    sort_figures_from(figures, first, FigureKind::timing);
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
        exec_or_exit(argv);
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    const double ms = milliseconds_since(start);
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return ms;
}

std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A peak in MiB, the median of five runs: the C library's pages that the page cache
// maps into a run vary by a tenth of a megabyte from one run to the next.
double median_peak_mib(const std::vector<std::string>& argv, const std::string& input,
                       const std::string& directory) {
    std::vector<double> peaks;
    for (int n = 0; n < 5; ++n) {
        const OwnPeak peak = own_peak_memory(argv, input, directory);
        if (peak.status < 0) broken(argv.front() + " did not exit under ptrace");
        peaks.push_back(peak.mib);
    }
    return median(peaks);
}

// The C library's part of every peak: a bare program linked as the program is, given the
// same input. The program's own figures are what it holds beyond that.
struct Peaks {
    double bare_mib;
    double bare_check_mib;  // with no input, as --check runs
};

Peaks bare_peaks(const std::string& input, const std::string& directory) {
    const std::string bare = beside_this_program("bare_program");
    return {median_peak_mib({bare}, input, directory), median_peak_mib({bare}, {}, directory)};
}

// The program's own peak memory through `--check file`, in MiB.
double check_peak_mib(const std::string& file, const std::string& directory) {
    return median_peak_mib({g_program, "--check", file}, {}, directory);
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

// ---- entry 1 in place, beside cp

// Where KOVA.CFG has a second name, entry 1 keeps its old bytes as KOVA.BAK by a copy,
// not a rename: over 100 MB of conferences it costs what a copy of the file that reaches
// the disk costs, cp and a sync of the copy, which is the floor of keeping them safe.
void measure_entry_1_in_place(const std::string& create_file, const std::string& dir,
                              const std::string& work, int repeats, std::vector<Figure>& figures) {
    const std::string data = dir + "/.conferences";
    {
        std::ofstream out(data, std::ios::binary);
        const std::string one =
            "\r\nCONF      = 1\r\n  HUBNUM  = 12\r\n  PRIVATE = N\r\n  TAG     = A\r\n"
            "  NEXTMSG = 1\r\n";
        std::string chunk;
        for (int n = 0; n < 13443; ++n)
            chunk += one;
        for (int n = 0; n < 100; ++n)
            out << chunk;
    }
    const std::string config = work + "/KOVA.CFG";
    const std::string backup = work + "/KOVA.BAK";
    const std::string other_name = work + "/SECOND.NAME";
    const std::string copy = work + "/COPY";
    std::vector<double> in_place, copied, ratios;
    for (int n = 0; n < repeats; ++n) {
        for (const std::string& file : {config, backup, other_name, copy})
            std::filesystem::remove(file);
        std::filesystem::copy_file(data, config);
        std::filesystem::create_hard_link(config, other_name);
        timed_shell("sync");
        in_place.push_back(run_unattended(create_file, work));
        if (std::filesystem::file_size(backup) != std::filesystem::file_size(data))
            broken("entry 1 in place did not keep the old file as KOVA.BAK");
        int status = 0;
        copied.push_back(timed_run(
            {"sh", "-c", "cp '" + data + "' '" + copy + "' && sync '" + copy + "'"}, status));
        if (status != 0) broken("cp of the 100 MB file failed");
        ratios.push_back(in_place.back() / copied.back());
    }
    for (const std::string& file : {config, backup, other_name, copy, data})
        std::filesystem::remove(file);
    figures.push_back({"entry 1 in place over 100 MB of conferences / cp and sync of the file",
                       median(ratios), 1.2, "ratio",
                       "KOVA.CFG with a second name; wall time, median of " +
                           std::to_string(repeats) + " pairs: " + fixed(median(in_place)) +
                           " ms beside " + fixed(median(copied)) + " ms",
                       FigureKind::timing});
}

// ---- --set over 100 MB, beside cp

// A change by name rewrites the whole file beside the old one and brings it to disk: what
// it costs more over 100 MB than over a small file is held against what a copy of the
// file that reaches the disk costs more, cp and a sync of the copy.
void measure_set(const std::string& dir, int repeats, std::vector<Figure>& figures) {
    const std::string work = dir + "/set";
    std::filesystem::create_directory(work);
    const std::string big = work + "/.big";
    const std::string small = work + "/.small";
    { std::ofstream(big, std::ios::binary) << valid_config_of(100u << 20, work); }
    { std::ofstream(small, std::ios::binary) << valid_config_of(0, work); }
    const std::string config = work + "/KOVA.CFG";
    const std::string backup = work + "/KOVA.BAK";
    const std::string copy = work + "/COPY";
    int flip = 0;
    // One --set on a fresh copy of `file`: the value changes from run to run, so each run
    // writes.
    const auto set_over = [&](const std::string& file) {
        for (const std::string& f : {config, backup})
            std::filesystem::remove(f);
        std::filesystem::copy_file(file, config);
        timed_shell("sync");
        int status = 0;
        const double ms = timed_run({"sh", "-c",
                                     "cd '" + work + "' && exec '" + g_program +
                                         "' --set APPEND=" + (++flip % 2 == 0 ? "Y" : "N")},
                                    status);
        if (status != 0) broken("--set failed over " + file);
        return ms;
    };
    const auto cp_of = [&](const std::string& file) {
        std::filesystem::remove(copy);
        timed_shell("sync");
        int status = 0;
        const double ms = timed_run(
            {"sh", "-c", "cp '" + file + "' '" + copy + "' && sync '" + copy + "'"}, status);
        if (status != 0) broken("cp failed over " + file);
        return ms;
    };
    std::vector<double> set_big, set_small, cp_big, cp_small, ratios;
    for (int n = 0; n < repeats; ++n) {
        set_small.push_back(set_over(small));
        cp_small.push_back(cp_of(small));
        set_big.push_back(set_over(big));
        if (std::filesystem::file_size(backup) != std::filesystem::file_size(big))
            broken("--set over 100 MB did not keep the old file as KOVA.BAK");
        cp_big.push_back(cp_of(big));
        ratios.push_back((set_big.back() - set_small.back()) / (cp_big.back() - cp_small.back()));
    }
    std::filesystem::remove_all(work);
    figures.push_back({"--set over 100 MB less over a small file / the same for cp and sync",
                       median(ratios), 1.5, "ratio",
                       "wall time, median of " + std::to_string(repeats) + " rounds: --set " +
                           fixed(median(set_big)) + " ms and " + fixed(median(set_small)) +
                           " ms, cp and sync " + fixed(median(cp_big)) + " ms and " +
                           fixed(median(cp_small)) + " ms",
                       FigureKind::timing});
}

void measure_check(const std::string& dir, int repeats, double bare_mib,
                   std::vector<Figure>& figures) {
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
    // Printing the findings costs at the least what counting their lines costs: --check
    // is held against wc -l over its own output too, written once to a file here.
    const std::string findings = work + "/FINDINGS.TXT";
    timed_shell("'" + g_program + "' --check '" + blocks + "' > '" + findings + "'; test $? -eq 1");
    int findings_wc_status = 0;
    timed_run({"wc", "-l", findings}, findings_wc_status);
    std::vector<double> findings_wc;
    for (int n = 0; n < repeats; ++n)
        findings_wc.push_back(timed_run({"wc", "-l", findings}, findings_wc_status));
    if (findings_wc_status != 0) broken("wc -l failed on --check's output");
    const double findings_wc_ms = median(findings_wc);
    std::printf(
        "--check on 100 MB: valid %.1f ms, wc -l %.1f ms; repeated conferences %.1f ms, "
        "wc -l %.1f ms, wc -l over its output %.1f ms\n",
        v.check_ms, v.wc_ms, b.check_ms, b.wc_ms, findings_wc_ms);
    const std::string how = "wall time, fork to exit, output to /dev/null, median of " +
                            std::to_string(repeats) + " interleaved with wc -l, file in the cache";
    figures.push_back(
        {"--check on a valid 100 MB KOVA.CFG / wc -l on it", v.check_ms / v.wc_ms, 1.5, "ratio",
         how + "; the example with its seven free-text answers 15 MB each, 26 conferences",
         FigureKind::timing});
    figures.push_back({"--check on 100 MB of conferences repeated / wc -l on it",
                       b.check_ms / b.wc_ms, std::nullopt, "ratio", how + "; " + summary_of(blocks),
                       FigureKind::timing});
    figures.push_back({"--check on 100 MB of conferences repeated / wc -l over its own output",
                       b.check_ms / findings_wc_ms, 3, "ratio",
                       how + "; wc -l over the findings as --check wrote them to a file, " +
                           std::to_string(std::filesystem::file_size(findings)) + " bytes",
                       FigureKind::timing});
    for (const auto& [name, file] : {std::pair{"valid 100 MB file", valid},
                                     std::pair{"100 MB of repeated conferences", blocks}}) {
        const double peak = check_peak_mib(file, work);
        figures.push_back(
            {std::string("peak memory of --check on the ") + name + ", as the system counts it",
             peak, std::nullopt, "MiB",
             "VmHWM at its exit, median of 5, the shared C library's pages included",
             FigureKind::count});
        figures.push_back(
            {std::string("peak memory of --check on the ") + name + ", the program's own",
             peak - bare_mib, 1.5, "MiB",
             "the same less a bare C program's linked alike (" + fixed(bare_mib) +
                 " MiB); the limit is the program's 1.0 MiB and the 0.5 MiB table "
                 "of the 65,536 conference numbers, filled by the second file",
             FigureKind::count});
    }
    std::filesystem::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: measure PROGRAM [--short | --steps | --latency | --batches | "
                     "--check]\n");
        return 2;
    }
    g_program = std::filesystem::absolute(argv[1]).string();
    const std::string option = argc > 2 ? argv[2] : "";
    const bool quick = option == "--short";
    const int repeats = quick ? 3 : 15;
    const std::string dir = temporary_directory();
    const std::string q = "'" + g_program + "'";
    std::vector<Figure> figures;

    const Programs programs{g_program, beside_this_program("plain_prompt"), quick};
    // One part alone, for work on it: the screen steps, the times at a terminal, the
    // unattended batches, --check on 100 MB, or --set on 100 MB.
    if (option == "--steps" || option == "--latency" || option == "--batches" ||
        option == "--check" || option == "--set") {
        if (option == "--set") measure_set(dir, repeats, figures);
        if (option == "--steps") measure_screen_steps_as_counts(programs, figures);
        if (option == "--latency") measure_key_latency_as_timings(programs, figures);
        if (option == "--batches")
            measure_batches(g_program, beside_this_program("plain_loop"), false, figures);
        if (option == "--check")
            measure_check(dir, repeats, bare_peaks({}, dir).bare_check_mib, figures);
        const bool met = print_and_judge(figures);
        return met && !any_broken() ? 0 : 1;
    }
    measure_screen_steps_as_counts(programs, figures);
    measure_key_latency_as_timings(programs, figures);
    const std::size_t system_calls = figures.size();
    measure_system_calls(programs, figures);
    sort_figures_from(figures, system_calls, FigureKind::count);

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
                       "calls", "strace -e trace=openat,write in a pty", FigureKind::count});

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
                               std::to_string(repeats) + "; the pty answers no query",
                           FigureKind::timing});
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
                           " bytes from a pipe",
                       FigureKind::count});
    measure_batches(g_program, beside_this_program("plain_loop"), quick, figures);

    // A dialogue's cost does not grow with the file.
    std::vector<double> big, batch;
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
                       "wall time, median of " + std::to_string(repeats) + ", runs interleaved",
                       FigureKind::timing});

    // A new file's cost does not grow with the old one, which is kept as KOVA.BAK by
    // its name, not copied.
    const std::string create_file = dir + "/.create";
    {
        std::ofstream create(create_file, std::ios::binary);
        create << "1\n";
        for (const std::string& answer : kTypedNewFileAnswers)
            create << answer << "\n";
        create << "3\n";
    }
    const std::string backup = work + "/KOVA.BAK";
    std::vector<double> over_big, over_small;
    for (int n = 0; n < repeats; ++n) {
        std::filesystem::remove(backup);
        { std::ofstream(config, std::ios::binary) << conference_input(1); }
        over_small.push_back(run_unattended(create_file, work));
        std::filesystem::remove(backup);
        { std::ofstream(config, std::ios::binary); }
        std::filesystem::resize_file(config, 100u << 20);
        over_big.push_back(run_unattended(create_file, work));
    }
    if (std::filesystem::file_size(backup) != 100u << 20) broken("the 100 MB file is not KOVA.BAK");
    figures.push_back({"entry 1 over a 100 MB KOVA.CFG / over a small one",
                       median(over_big) / median(over_small), 1.2, "ratio",
                       "wall time, median of " + std::to_string(repeats) +
                           ", runs interleaved; each syncs its new file and directory",
                       FigureKind::timing});

    measure_entry_1_in_place(create_file, dir, work, repeats, figures);
    measure_set(dir, repeats, figures);

    // Start-up without a terminal.
    const std::string three = dir + "/.three";
    { std::ofstream(three) << "3\n"; }
    std::vector<double> start;
    for (int n = 0; n < repeats; ++n)
        start.push_back(run_unattended(three, work));
    figures.push_back({"start-up without a terminal, input \"3\"", median(start), std::nullopt,
                       "ms", "wall time, fork to exit, median of " + std::to_string(repeats),
                       FigureKind::timing});
    const Peaks bare = bare_peaks(three, work);
    const double peak = median_peak_mib({g_program}, three, work);
    figures.push_back({"peak memory without a terminal, input \"3\", as the system counts it", peak,
                       std::nullopt, "MiB",
                       "VmHWM at its exit, median of 5, the shared C library's pages included",
                       FigureKind::count});
    figures.push_back({"peak memory without a terminal, input \"3\", the program's own",
                       peak - bare.bare_mib, 1.0, "MiB",
                       "the same less a bare C program's linked alike (" + fixed(bare.bare_mib) +
                           " MiB): the room the static program had left below 1.5 MiB",
                       FigureKind::count});

    measure_update_instructions(figures, dir);
    measure_check(dir, repeats, bare.bare_check_mib, figures);

    std::printf("\n");
    const bool met = print_and_judge(figures);
    std::filesystem::remove_all(dir);
    return met && !any_broken() ? 0 : 1;
}
