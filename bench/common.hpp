// What every measurement shares: the figures and their printing, a broken measurement,
// medians, files and temporary directories.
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

struct Figure {
    std::string name;
    double value;
    std::optional<double> limit;  // none: reported only
    std::string unit;
    std::string how;
};

void print(const Figure& f);

}  // namespace bench
