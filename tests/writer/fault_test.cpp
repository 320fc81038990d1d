// Bad input, a huge file, a lost standard output and a long batch: the program keeps
// working and KOVA.CFG holds exactly what was typed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"

namespace {

TEST(Faults, BadInputIsWrittenAsTypedAndShiftsNothing) {
    const std::string mebibyte(1 << 20, 'M');
    const std::string bound(kLineBound, 'b');
    const struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> answers;
        int exit_status;
    } cases[] = {
        {"a 1 MiB line is cut at the bound",
         add_input({mebibyte, "after", "p", "t", "n"}) + "3\n",
         {mebibyte.substr(0, kLineBound), "after", "p", "t", "n"},
         0},
        {"a line of exactly the bound",
         add_input({bound, "x", "y", "z", "w"}) + "3\n",
         {bound, "x", "y", "z", "w"},
         0},
        {"one past the bound",
         add_input({bound + "!", "x", "y", "z", "w"}) + "3\n",
         {bound, "x", "y", "z", "w"},
         0},
        // A NUL ends the stored text of an answer, as C's strings do; never in the file.
        {"NUL bytes",
         add_input(
             {std::string("a\0b", 3), std::string(1, '\0'), std::string("1\0junk", 6), "", ""}) +
             "3\n",
         {"a", "", "1", "", ""},
         0},
        {"invalid UTF-8",
         add_input({"\xC3", "\xFF\xFE", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"}) + "3\n",
         {"\xC3", "\xFF\xFE", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"},
         0},
        {"typed escape sequences",
         add_input({"\x1b[31mred", "\x1b]0;title\x07", "\x1b[2J", "\x1b",
                    "\x9b"
                    "1m"}) +
             "3\n",
         {"\x1b[31mred", "\x1b]0;title\x07", "\x1b[2J", "\x1b",
          "\x9b"
          "1m"},
         0},
        {"CR LF input", "2\r\n1\r\n2\r\nN\r\nA\r\n1\r\n3\r\n", {"1", "2", "N", "A", "1"}, 0},
        // The dialogue did not finish: nothing of it is written.
        {"byte 26 in mid-line ends the input",
         "2\n1\n2\nN\x1a"
         "A\n1\n3\n",
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        // Taken as typed: what matters here is what becomes of the bytes, not their kinds.
        const ProgramRun run = run_without_terminal(c.input, dir.path(), false, {"--as-typed"});
        EXPECT_EQ(read_bytes(dir.file("KOVA.CFG")),
                  c.answers.empty() ? "" : conference_block(c.answers));
        EXPECT_EQ(std::filesystem::exists(dir.file("KOVA.CFG")), !c.answers.empty());
        EXPECT_EQ(run.exit_status, c.exit_status);
    }
}

TEST(Faults, AHundredMegabyteFileIsAppendedToAndKept) {
    TemporaryDirectory dir;
    std::string pattern;
    for (int n = 0; n < 256; ++n)
        pattern += static_cast<char>(n);
    {
        std::string big;
        big.reserve(100u << 20);
        while (big.size() < (100u << 20))
            big += pattern;
        write_bytes(dir.file("KOVA.CFG"), big);
    }
    const ProgramRun run =
        run_without_terminal(add_input({"1", "2", "N", "A", "5"}) + "3\n", dir.path());
    EXPECT_EQ(run.exit_status, 0);
    const std::string after = read_bytes(dir.file("KOVA.CFG"));
    ASSERT_EQ(after.size(), (100u << 20) + 72 + 5);
    for (std::size_t at = 0; at < (100u << 20); at += pattern.size()) {
        ASSERT_EQ(after.compare(at, pattern.size(), pattern), 0) << "changed at byte " << at;
    }
    EXPECT_EQ(after.substr(100u << 20), conference_block({"1", "2", "N", "A", "5"}));
}

// Entry 1 over a 100 MB file keeps it as KOVA.BAK without a copy: the old file itself
// takes that name, so the cost does not grow with its size.
TEST(Faults, AHundredMegabyteFileIsKeptAsKOVABAKWithoutACopy) {
    TemporaryDirectory dir;
    const std::string big(100u << 20, 'B');
    write_bytes(dir.file("KOVA.CFG"), big);
    struct stat old {};
    ASSERT_EQ(stat(dir.file("KOVA.CFG").c_str(), &old), 0);
    const std::vector<std::string> answers = new_file_answers("new ");
    const ProgramRun run = run_without_terminal(create_input(answers) + "3\n", dir.path());
    EXPECT_EQ(run.exit_status, 0);
    struct stat backup {};
    ASSERT_EQ(stat(dir.file("KOVA.BAK").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_ino, old.st_ino);
    EXPECT_EQ(backup.st_size, old.st_size);
    EXPECT_TRUE(read_bytes(dir.file("KOVA.BAK")) == big);
    EXPECT_EQ(read_bytes(dir.file("KOVA.CFG")), new_file(answers));
}

// A standard output no one reads loses no answer; nor does one that refuses the bytes,
// which a script hears of at its end.
TEST(Faults, LostStandardOutputLosesNoAnswer) {
    const std::string block = conference_block({"1", "2", "N", "A", "5"});
    const struct {
        const char* name;
        const char* redirection;
        const char* status;
        std::string file;
        const char* errors;
    } cases[] = {
        {"closed", ">&-", "0\n", block, ""},
        {"a pipe whose reader has gone", "", "0\n", block, ""},
        {"a full device", ">/dev/full", "1\n", block,
         "zuzidez: cannot write standard output: No space left on device\n"},
        {"closed, and standard error too", ">&- 2>&-", "0\n", block, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const std::string status_file = dir.path() + ".status";
        const std::string errors_file = dir.path() + ".errors";
        // The reader of standard output closes it at once; the program starts later.
        const std::string command =
            "printf '2\\n1\\n2\\nN\\nA\\n5\\n3\\n' | { sleep 0.3; \"$ZUZIDEZ\" 2>'" + errors_file +
            "' " + c.redirection + "; echo $? > '" + status_file + "'; } | sh -c 'exec <&-'";
        run_shell(command, dir.path());
        EXPECT_EQ(read_bytes(status_file), c.status);  // never 141, the death by SIGPIPE
        EXPECT_EQ(read_bytes(errors_file), c.errors);
        std::remove(status_file.c_str());
        std::remove(errors_file.c_str());
        EXPECT_EQ(read_bytes(dir.file("KOVA.CFG")), c.file);
    }
}

// The run's input made by awk and its peak memory taken by GNU time, each a process of
// its own, so the measure is the program's alone and not the test's copy of it.
long run_adds(const TemporaryDirectory& dir, int count) {
    const std::string peak_file = dir.path() + ".peak";
    const std::string command =
        "awk 'BEGIN { for (n = 0; n < " + std::to_string(count) +
        "; n++) printf \"2\\n%d\\n%d\\nY\\nT\\n%d\\n\", n % 65536, n % 97, n * 3; print 3 }' | "
        "/usr/bin/time -f %M -o '" +
        peak_file + "' \"$ZUZIDEZ\" >/dev/null";
    const ProgramRun run = run_shell(command, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    std::string expected;
    for (int n = 0; n < count; ++n) {
        expected += conference_block(
            {std::to_string(n % 65536), std::to_string(n % 97), "Y", "T", std::to_string(n * 3)});
    }
    EXPECT_EQ(read_bytes(dir.file("KOVA.CFG")), expected) << count << " conferences";
    const long peak = std::atol(read_bytes(peak_file).c_str());
    std::remove(peak_file.c_str());
    return peak;
}

TEST(Load, AHundredThousandConferencesInOneRun) {
    TemporaryDirectory small_dir;
    const long small = run_adds(small_dir, 1000);
    TemporaryDirectory dir;
    const long large = run_adds(dir, 100000);
    ASSERT_GT(small, 0);
    std::printf("peak memory: %ld KiB at 1,000 conferences, %ld KiB at 100,000\n", small, large);
#ifndef ZUZIDEZ_SANITIZED  // the sanitizers' own bookkeeping grows with the work done
    // The peak varies by some pages from run to run on a busy machine; a leak of even 3
    // bytes a dialogue would pass this margin 99,000 dialogues later.
    constexpr long kNoiseKib = 256;
    EXPECT_LE(large, small + kNoiseKib);
#endif
}

}  // namespace
