// Measures the program against the physical limits an operator meets: the bytes of every
// screen step beside the least it takes, write() and other system calls at the terminal,
// the time from a key to what it shows, time to the first menu, reads of piped input,
// unattended batches beside a plain loop, memory, and the painter's instructions per
// question step. Prints each figure with its limit; exits 1 only when a measurement
// itself broke.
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
                       std::nullopt, "Ir", how});
    figures.push_back({"instructions per changed cell, a question step",
                       instructions * static_cast<double>(updates) / static_cast<double>(cells),
                       std::nullopt, "Ir", "the same, divided by the cells the steps changed"});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure PROGRAM [--short | --steps | --batches]\n");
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
    // One part alone, for work on it: the screen steps, or the unattended batches.
    if (option == "--steps" || option == "--batches") {
        if (option == "--steps") measure_screen_steps(programs, figures);
        if (option == "--batches")
            measure_batches(g_program, beside_this_program("plain_loop"), false, figures);
        for (const Figure& f : figures)
            print(f);
        return any_broken() ? 1 : 0;
    }
    measure_screen_steps(programs, figures);
    measure_key_latency(programs, figures);
    measure_system_calls(programs, figures);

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
                       "wall time, median of " + std::to_string(repeats) + ", runs interleaved"});

    // Start-up without a terminal.
    const std::string three = dir + "/.three";
    { std::ofstream(three) << "3\n"; }
    std::vector<double> start;
    for (int n = 0; n < repeats; ++n)
        start.push_back(run_unattended(three, work));
    figures.push_back({"start-up without a terminal, input \"3\"", median(start), std::nullopt,
                       "ms", "wall time, fork to exit, median of " + std::to_string(repeats)});
    const std::string peak_file = dir + "/.peak";
    timed_shell("printf '3\\n' | setsid /usr/bin/time -f %M -o '" + peak_file + "' " + q +
                " > /dev/null");
    const double peak = std::atof(read_file(peak_file).c_str()) / 1024;
    if (peak <= 0) broken("no peak memory");
    figures.push_back({"peak memory without a terminal, input \"3\"", peak, 1.5, "MiB",
                       "GNU time %M (an upper bound: it counts time's own pages before the exec)"});

    measure_update_instructions(figures, dir);

    std::printf("\n");
    for (const Figure& f : figures)
        print(f);
    std::filesystem::remove_all(dir);
    return any_broken() ? 1 : 0;
}
