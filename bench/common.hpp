// What every measurement shares: the figures, their printing and the verdict on them, a
// broken measurement, medians, files, temporary directories and a program's own peak
// memory.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Marks the run as broken: its exit status says so, whatever the figures.
void broken(const std::string& what);
bool any_broken();

double milliseconds_since(Clock::time_point start);
double microseconds_since(Clock::time_point start);
double median(std::vector<double> values);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::string temporary_directory();

// In a child just forked: runs `argv` (searched for in PATH), or exits with status 127.
[[noreturn]] void exec_or_exit(const std::vector<std::string>& argv);

// In a child just forked, as a script runs the program: a session of its own (no
// controlling terminal), standard input from `input` (or /dev/null), standard output
// thrown away, in `directory`; exits with status 126 where that cannot be had.
void become_unattended(const std::string& input, const std::string& directory);

struct OwnPeak {
    double mib = -1;  // -1: not measured
    int status = -1;  // the exit status, or -1 when it did not exit
};

// Runs `argv` in `directory` in a session of its own, standard input from `input` (or
// /dev/null), standard output thrown away: the peak resident memory of the program
// itself, nothing of the process that started it.
OwnPeak own_peak_memory(const std::vector<std::string>& argv, const std::string& input,
                        const std::string& directory);

// Whether a figure can fail the run. A count (bytes sent, system calls, pages of memory,
// instructions) comes out the same on a slow machine and a fast one, so one over its
// limit is the program's doing. A timing moves with the machine's speed and load (CI
// shares its cores): it is printed beside its limit and never fails the run.
enum class FigureKind {
    unsorted,  // not told: the run is broken, so no figure escapes the verdict unseen
    count,
    timing,
};

struct Figure {
    std::string name;
    double value;
    std::optional<double> limit;  // none: reported only
    std::string unit;
    std::string how;
    FigureKind kind = FigureKind::unsorted;
};

// Gives every figure from `first` on that is not yet sorted the kind `kind`: for the
// parts that know all their figures are of one kind.
void sort_figures_from(std::vector<Figure>& figures, std::size_t first, FigureKind kind);

void print(const Figure& f);

// Prints every figure, then a line naming each count that missed its limit; true when
// none did.
bool print_and_judge(const std::vector<Figure>& figures);

}  // namespace bench
