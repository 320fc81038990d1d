/*
 * Feeds a program batches of scripted answers and sets its cost beside a plain loop that must
 * leave the same bytes. For each batch size an input file is written, then program and loop run by
 * turns in one work directory, their files are compared, and one further run takes the peak
 * memory. Instruction counts come last, from separate runs under callgrind. Results are appended
 * to the caller's figures and failures go to broken(). The runs share file names, so each output
 * file has to be removed before the next run that writes it.
 */
#include "unattended.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

namespace bench {
namespace {

constexpr std::uintmax_t kBlockBytes = 78;  // one conference block, CR LF line ends

struct Run {
    double ms = 0;
    bool ok = false;
};

// Fork to exit of `argv` in `directory`, standard input from `input` (or /dev/null),
// standard output thrown away, in a session of its own: no controlling terminal.
Run run_unattended(const std::vector<std::string>& argv, const std::string& input,
                   const std::string& directory) {
    Run run;
    // The clock starts before the fork and is read after the wait, so process start and exit count
    // for the program and the loop alike.
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        become_unattended(input, directory);
        exec_or_exit(argv);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.ms = milliseconds_since(start);
    // WEXITSTATUS means something only after a normal exit, so a run killed by a signal is told
    // apart first and is not ok.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string conference_input(long count) {
    std::string input;
    // Six short lines make 13 bytes a dialogue and the closing "3" line adds 2, so 1000 dialogues
    // reserve exactly 13002 bytes and the string never regrows.
    input.reserve(static_cast<std::size_t>(count) * 13 + 2);
    for (long n = 0; n < count; ++n)
        input += "2\n1\n12\nN\nA\n1\n";
    return input + "3\n";
}

bool same_bytes(const std::string& a, const std::string& b) {
    std::ifstream one(a, std::ios::binary);
    std::ifstream other(b, std::ios::binary);
    std::vector<char> these(1 << 16), those(1 << 16);
    // A short last read sets eof and ends the loop: 78000 bytes come as 65536 and then 12464.
    // Files of different length differ in some gcount.
    while (one && other) {
        one.read(these.data(), static_cast<std::streamsize>(these.size()));
        other.read(those.data(), static_cast<std::streamsize>(those.size()));
        if (one.gcount() != other.gcount() ||
            !std::equal(these.begin(), these.begin() + one.gcount(), those.begin()))
            return false;
    }
    // A file that could not be opened never reaches eof, so two missing files do not pass as
    // equal.
    return one.eof() && other.eof();
}

std::string size_name(long count) {
    return count >= 1000000 ? std::to_string(count / 1000000) + "M"
                            : std::to_string(count / 1000) + "k";
}

// Instructions callgrind counts in the whole run of `program` in `directory`, its input
// `input`; -1 when callgrind did not run or gave no total.
double instructions_of_run(const std::string& program, const std::string& input,
                           const std::string& directory) {
    const std::string out = directory + "/callgrind.out";
    // The cd comes first, so relative paths would be taken from `directory`, and setsid leaves the
    // run without a controlling terminal, as in the timed runs.
    const std::string command = "cd '" + directory + "' && setsid valgrind --tool=callgrind " +
                                "--callgrind-out-file='" + out + "' '" + program + "' < '" + input +
                                "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    std::smatch totals;
    // The match holds iterators into this string, so it needs a name and must live until the total
    // is converted.
    const std::string counted = read_file(out);
    std::filesystem::remove(out);
    if (!std::regex_search(counted, totals, std::regex("\\ntotals: (\\d+)"))) return -1;
    return std::stod(totals[1]);
}

// The user-space work of one add dialogue in a batch: a batch's instructions less those of
// a run that only starts and ends, shared among its dialogues.
void measure_batch_instructions(const std::string& program, const std::string& dir,
                                std::vector<Figure>& figures) {
    const long count = 10000;
    const std::string work = dir + "/callgrind";
    std::filesystem::create_directory(work);
    const std::string batch = dir + "/batch-input";
    const std::string three = dir + "/three";
    write_file(batch, conference_input(count));
    write_file(three, conference_input(0));
    const double whole = instructions_of_run(program, batch, work);
    // Both runs have to start without the file, or the bare run would begin from what the batch
    // left.
    std::filesystem::remove(work + "/KOVA.CFG");
    const double bare = instructions_of_run(program, three, work);
    // A count of -1 must not reach the subtraction. With 8000000 instructions for the batch and
    // 1000000 for the bare run, the figure would be 700.
    if (whole < 0 || bare < 0) {
        broken("callgrind did not run the batch");
        return;
    }
    figures.push_back(
        {"instructions per add dialogue in a batch", (whole - bare) / count, 800, "Ir",
         "callgrind, the whole run of " + size_name(count) +
             " dialogues less one of input \"3\", divided by " + std::to_string(count),
         FigureKind::count});
}

}  // namespace

void measure_batches(const std::string& program, const std::string& plain_loop, bool quick,
                     std::vector<Figure>& figures) {
    const std::string dir = temporary_directory();
    const std::string work = dir + "/work";
    std::filesystem::create_directory(work);
    const std::string config = work + "/KOVA.CFG";
    const std::string plain = work + "/PLAIN.CFG";
    std::vector<double> peaks;
    for (const long count : {1000L, 100000L, 1000000L}) {
        const std::string input = dir + "/input";
        write_file(input, conference_input(count));
        // Each of these counts is odd, so a median is the middle run itself and not a mean of two.
        const int repeats = count >= 1000000 ? (quick ? 1 : 5) : (quick ? 3 : 15);
        std::vector<double> batch, loop, ratios;
        bool same = true;
        for (int r = 0; r < repeats; ++r) {
            std::filesystem::remove(config);
            const Run run = run_unattended({program}, input, work);
            if (!run.ok) broken("an unattended run failed");
            // At 78 bytes a block, 1000 dialogues must leave exactly 78000 bytes; a good exit
            // status alone would not reveal a lost block.
            if (std::filesystem::file_size(config) !=
                kBlockBytes * static_cast<std::uintmax_t>(count))
                broken("the batch of " + size_name(count) + " wrote the wrong number of bytes");
            batch.push_back(run.ms);
            std::filesystem::remove(plain);
            const Run plain_run =
                run_unattended({plain_loop, std::to_string(count), "PLAIN.CFG"}, {}, work);
            if (!plain_run.ok) broken("the plain loop failed");
            // Else the loop is timed at other work than the program's.
            same = same && same_bytes(config, plain);
            loop.push_back(plain_run.ms);
            // Each pair runs under the same load from the machine's other work.
            ratios.push_back(run.ms / plain_run.ms);
            // Removing both keeps no more than one pair on disk, 156 MB at 1M dialogues, and lets
            // the memory run below start without the file too.
            std::filesystem::remove(config);
            std::filesystem::remove(plain);
        }
        if (!same) broken("the plain loop's file differs from the batch of " + size_name(count));
        // Memory is taken in a run of its own, so that tracing does not slow the timed ones. It
        // reads the same input file, which therefore goes only at the end of the round.
        const OwnPeak peak = own_peak_memory({program}, input, work);
        if (peak.status != 0) broken("the batch of " + size_name(count) + " failed under ptrace");
        std::filesystem::remove(config);
        peaks.push_back(peak.mib);
        char how[500];
        std::snprintf(how, sizeof how,
                      "fork to exit, median of %d pair(s) run one after the other: %.1f ms "
                      "beside %.1f ms (medians) for a C loop making only the calls a batch "
                      "needs (one open and lock; per block a stat of the name and one write; "
                      "one fsync of the file and of its new name's directory), the same bytes; "
                      "peak memory %.2f MiB",
                      repeats, median(batch), median(loop), peak.mib);
        // The median of the pairs' ratios, not the ratio of the medians shown in the text: 10/10,
        // 30/20 and 40/50 ms give 1.0, while the medians 30 and 20 would give 1.5.
        figures.push_back({size_name(count) + " add dialogues unattended / the plain loop",
                           median(ratios), 1.05, "ratio", how, FigureKind::timing});
        std::filesystem::remove(input);
    }
    // Relies on the sizes being listed in ascending order: front is the 1k batch and back the 1M
    // one.
    figures.push_back({"peak memory, 1M dialogues / 1k dialogues", peaks.back() / peaks.front(),
                       1.05, "ratio",
                       "the program's own VmHWM at its exit, one run of each batch: memory stays "
                       "flat however long the batch",
                       FigureKind::count});
    measure_batch_instructions(program, dir, figures);
    std::filesystem::remove_all(dir);
}

}  // namespace bench
