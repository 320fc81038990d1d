// What the operator meets when KOVA.CFG cannot be written or the input ends early: a
// message naming the file and the reason, nothing lost, exit status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/directory_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_support.hpp"

namespace {

std::string menus_then_farewell(int menus) {
    std::string out;
    for (int n = 0; n < menus; ++n)
        out += kMenuOutput;
    return out + kFarewell;
}

// A dialogue's answers of the kinds its entries take: "1" or "2" wherever the kind lets
// them be, which would start a dialogue again if they were taken for menu choices, and
// elsewhere lines that would stop the run as out of step.
std::string new_file_lines() {
    std::vector<std::string> answers = new_file_answers("");
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const std::string choice = k % 2 == 0 ? "1" : "2";
        if (k < 6 || k == 10) answers[k] = choice;
        if (k > 10) answers[k] = answers[k].substr(0, 2) + choice;
    }
    return lines_of(answers);
}
const std::string kConferenceLines = lines_of({"1", "2", "N", "A", "1"});

TEST(Failures, TheFileCannotBeWritten) {
    const std::string old = "OLD CONTENT\r\n";
    const auto read_only_old_file = [&](const TemporaryDirectory& d) {
        write_bytes(d.file("KOVA.CFG"), old);
        chmod(d.file("KOVA.CFG").c_str(), 0444);
    };
    const auto old_file_kept = [&](const TemporaryDirectory& d) {
        EXPECT_EQ(read_bytes(d.file("KOVA.CFG")), old);
    };
    const struct Case {
        const char* name;
        std::function<void(const TemporaryDirectory&)> prepare;
        bool unprivileged;
        std::string input;
        std::string message;
        int menus;  // one more than the dialogues chosen: no answer is taken for a choice
        std::function<void(const TemporaryDirectory&)> check_after;
    } cases[] = {
        {"read-only file, new file", read_only_old_file, true, "1\n" + new_file_lines() + "3\n",
         "zuzidez: cannot write KOVA.CFG: Permission denied\n", 2, old_file_kept},
        {"read-only file, add a conference", read_only_old_file, true,
         "2\n" + kConferenceLines + "3\n", "zuzidez: cannot write KOVA.CFG: Permission denied\n", 2,
         old_file_kept},
        {"a directory in its place",
         [](const TemporaryDirectory& d) { std::filesystem::create_directory(d.file("KOVA.CFG")); },
         false, "1\n" + new_file_lines() + "2\n" + kConferenceLines + "3\n",
         // The script's add dialogue was meant for the new file: it is not run.
         "zuzidez: cannot write KOVA.CFG: Is a directory\nzuzidez: the dialogues sent after it "
         "were not run\n",
         3,
         [](const TemporaryDirectory& d) {
             EXPECT_TRUE(std::filesystem::is_directory(d.file("KOVA.CFG")));
             EXPECT_TRUE(std::filesystem::is_empty(d.file("KOVA.CFG")));
         }},
        {"a directory in its place, two dialogues sent after",
         [](const TemporaryDirectory& d) { std::filesystem::create_directory(d.file("KOVA.CFG")); },
         false,
         "1\n" + new_file_lines() + "2\n" + kConferenceLines + "2\n" + kConferenceLines + "3\n",
         // Said once, however many there are.
         "zuzidez: cannot write KOVA.CFG: Is a directory\nzuzidez: the dialogues sent after it "
         "were not run\n",
         4,
         [](const TemporaryDirectory& d) {
             EXPECT_TRUE(std::filesystem::is_empty(d.file("KOVA.CFG")));
         }},
        {"read-only directory", [](const TemporaryDirectory& d) { chmod(d.path().c_str(), 0555); },
         true, "2\n" + kConferenceLines + "3\n",
         "zuzidez: cannot write KOVA.CFG: Permission denied\n", 2,
         [](const TemporaryDirectory& d) {
             EXPECT_FALSE(std::filesystem::exists(d.file("KOVA.CFG")));
         }},
        // A script's answers are all read, so none of them ("1" least of all) is taken
        // for a menu choice that would start another dialogue.
        {"a full disk, new file",
         [](const TemporaryDirectory& d) {
             std::filesystem::create_symlink("/dev/full", d.file("KOVA.CFG"));
         },
         false, "1\n" + new_file_lines() + "3\n",
         "zuzidez: writing KOVA.CFG failed: No space left on device; KOVA.CFG is as it was\n", 2,
         [](const TemporaryDirectory& d) {
             EXPECT_TRUE(std::filesystem::is_symlink(d.file("KOVA.CFG")));
         }},
        {"a full disk, add a conference",
         [](const TemporaryDirectory& d) {
             std::filesystem::create_symlink("/dev/full", d.file("KOVA.CFG"));
         },
         false, "2\n1\n12\nN\nA\n1\n3\n",
         "zuzidez: writing KOVA.CFG failed: No space left on device; KOVA.CFG is as it was\n", 2,
         [](const TemporaryDirectory& d) {
             EXPECT_TRUE(std::filesystem::is_symlink(d.file("KOVA.CFG")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        c.prepare(dir);
        const ProgramRun run = run_without_terminal(c.input, dir.path(), c.unprivileged);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.output, menus_then_farewell(c.menus));
        c.check_after(dir);
    }
}

// Every question of both dialogues in turn is the one the input ends at: the dialogue
// did not finish, and nothing of it is in the directory, over an old file or none.
TEST(Failures, InputEndsInsideADialogue) {
    const std::string old = "OLD CONTENT\r\n";
    const struct {
        const char* choice;
        const char* name;
        std::vector<std::string> answers;
    } dialogues[] = {{"1", "new-file", new_file_answers("a")},
                     {"2", "add-conference", {"1", "12", "N", "A", "1"}}};
    for (const bool old_file : {true, false}) {
        for (const auto& d : dialogues) {
            for (std::size_t answered = 0; answered < d.answers.size(); ++answered) {
                SCOPED_TRACE(std::string("choice ") + d.choice + ", " + std::to_string(answered) +
                             " answers" + (old_file ? ", over an old file" : ", no file"));
                TemporaryDirectory dir;
                if (old_file) write_bytes(dir.file("KOVA.CFG"), old);
                const std::vector<std::string> given(d.answers.begin(),
                                                     d.answers.begin() + answered);
                const ProgramRun run = run_without_terminal(
                    std::string(d.choice) + "\n" + lines_of(given), dir.path());
                EXPECT_EQ(run.errors,
                          std::string("zuzidez: the ") + d.name + " dialogue did not finish; " +
                              (old_file ? "KOVA.CFG is as it was\n" : "no KOVA.CFG was written\n"));
                EXPECT_EQ(run.exit_status, 1);
                const Files left = old_file ? Files{{"KOVA.CFG", old}} : Files{};
                EXPECT_EQ(files_in(dir.path()), left);
            }
        }
    }
}

}  // namespace
