#include "common.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {
namespace {

bool g_broken = false;

}  // namespace

void broken(const std::string& what) {
    std::fprintf(stderr, "measurement broken: %s\n", what.c_str());
    g_broken = true;
}

bool any_broken() {
    return g_broken;
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double microseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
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

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string temporary_directory() {
    char pattern[] = "/tmp/zuzidez-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        broken("no temporary directory");
        return "/tmp";
    }
    return made;
}

void print(const Figure& f) {
    std::printf("%-64s %10.3f %-6s", f.name.c_str(), f.value, f.unit.c_str());
    if (f.limit) std::printf(" limit %8.3f  %s", *f.limit, f.value <= *f.limit ? "met" : "MISSED");
    std::printf("\n    how: %s\n", f.how.c_str());
}

void exec_or_exit(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

}  // namespace bench
