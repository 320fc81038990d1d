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

namespace {

bool missed(const Figure& f) {
    return f.limit && f.value > *f.limit;
}

const char* verdict(const Figure& f) {
    if (!missed(f)) return "met";
    return f.kind == FigureKind::timing ? "MISSED (a timing: reported only)" : "MISSED";
}

const char* kind_name(FigureKind kind) {
    switch (kind) {
        case FigureKind::count:
            return "count";
        case FigureKind::timing:
            return "timing";
        case FigureKind::unsorted:
            break;
    }
    return "unsorted";
}

}  // namespace

void sort_figures_from(std::vector<Figure>& figures, std::size_t first, FigureKind kind) {
    for (std::size_t k = first; k < figures.size(); ++k) {
        if (figures[k].kind == FigureKind::unsorted) figures[k].kind = kind;
    }
}

void print(const Figure& f) {
    std::printf("%-64s %10.3f %-6s %-6s", f.name.c_str(), f.value, f.unit.c_str(),
                kind_name(f.kind));
    if (f.limit) std::printf(" limit %8.3f  %s", *f.limit, verdict(f));
    std::printf("\n    how: %s\n", f.how.c_str());
}

bool print_and_judge(const std::vector<Figure>& figures) {
    std::vector<const Figure*> failed;
    for (const Figure& f : figures) {
        print(f);
        if (f.kind == FigureKind::unsorted) broken("no kind given to the figure: " + f.name);
        if (f.kind == FigureKind::count && missed(f)) failed.push_back(&f);
    }
    for (const Figure* f : failed)
        std::printf("FAILED: a count missed its limit: %s: %.3f %s beside %.3f\n", f->name.c_str(),
                    f->value, f->unit.c_str(), *f->limit);
    return failed.empty();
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
