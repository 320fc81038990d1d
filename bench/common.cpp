#include "common.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

namespace {

// Why not wait4's ru_maxrss: the kernel keeps, for a process that called exec, the larger
// of the peak of the image it was forked as and the peak of the program, so the pages of
// whatever forked it (this harness, or GNU time) are counted as the program's. VmHWM is
// the peak of the address space exec made, the program's own alone; it is read at the
// stop ptrace makes as the program exits, when that address space is still there and
// nothing more of the program runs. Nothing else is traced, so the run is not slowed.
// Its text pages count too, and a page fault maps all of the pages around it that are in
// the page cache: the program's file is read first, so the figure does not depend on how
// much of it happened to be cached.
long vm_hwm_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

bool is_exit_stop(int status) {
    return WIFSTOPPED(status) && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8));
}

[[noreturn]] void exec_traced(const std::vector<std::string>& argv, const std::string& input,
                              const std::string& directory) {
    become_unattended(input, directory);
    // The C library's pages come in windows the kernel aligns in the address space, so
    // where it is loaded decides how many of them a run maps: a tenth of a megabyte from
    // one run to the next. At one place every run counts the same pages.
    personality(ADDR_NO_RANDOMIZE);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    exec_or_exit(argv);
}

}  // namespace

void become_unattended(const std::string& input, const std::string& directory) {
    setsid();
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
}

OwnPeak own_peak_memory(const std::vector<std::string>& argv, const std::string& input,
                        const std::string& directory) {
    OwnPeak peak;
    read_file(argv.front());
    const pid_t pid = fork();
    if (pid == 0) exec_traced(argv, input, directory);
    int status = 0;
    // The first stop is the one after exec, in the program.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) != 0) {
        broken("the program could not be started under ptrace: " + argv.front());
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return peak;
    }
    int pass_on = 0;
    for (;;) {
        ptrace(PTRACE_CONT, pid, nullptr, pass_on);
        if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
        pass_on = 0;
        if (is_exit_stop(status)) {
            const long kib = vm_hwm_kib(pid);
            if (kib > 0) peak.mib = static_cast<double>(kib) / 1024;
        } else {
            pass_on = WSTOPSIG(status);  // the program's own signal, delivered as it came
        }
    }
    if (WIFEXITED(status)) peak.status = WEXITSTATUS(status);
    if (peak.mib < 0) broken("no VmHWM at the exit of " + argv.front());
    return peak;
}

}  // namespace bench
