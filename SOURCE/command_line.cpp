#include "command_line.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "config_check.hpp"
#include "config_file.hpp"

namespace zuzidez {
namespace {

constexpr const char* kUsage =
    "Usage: zuzidez [--help | --version]\n"
    "       zuzidez --check [FILE]\n"
    "\n"
    "Writes KOVA.CFG, the configuration file of the KOVA QWK/REP mail exchanger, in the\n"
    "current directory. A menu offers:\n"
    "  1  create a new KOVA.CFG (23 questions; an existing file is replaced)\n"
    "  2  add a conference block to KOVA.CFG (5 questions; created if absent)\n"
    "  3  exit\n"
    "\n"
    "Every answer is one line, written as typed. Without a terminal the program reads\n"
    "its choices and answers from standard input, one a line:\n"
    "  printf '2\\n1\\n12\\nN\\nA\\n1\\n3\\n' | zuzidez\n"
    "The end of input at the menu ends the program as choice 3 does.\n"
    "\n"
    "Exit status: 0, or 1 when KOVA.CFG could not be written or the input ended inside\n"
    "a dialogue (the message on the screen or standard error says which).\n"
    "\n"
    "--check reads KOVA.CFG (or FILE), writes nothing, and prints each line KOVA would\n"
    "trip over as FILE:LINE: message, then a summary line. Its exit status is 0 when it\n"
    "found nothing, 1 when it found problems, 2 when the file cannot be read or the\n"
    "arguments are wrong.\n"
    "\n"
    "See zuzidez(1) for every question, the file format and the environment it reads.\n";

int usage_error(std::string_view argument) {
    const bool option = argument.size() > 1 && argument[0] == '-';
    std::fprintf(
        stderr,
        option ? "zuzidez: unrecognized option '%s'\n" : "zuzidez: unexpected argument '%s'\n",
        std::string(argument).c_str());
    std::fputs("Try 'zuzidez --help' for more information.\n", stderr);
    return 2;
}

// --check takes one operand, the file, right after it; any other argument is an error.
std::optional<int> answer_check(int argc, char** argv) {
    int check = 1;
    while (check < argc && std::string_view(argv[check]) != "--check")
        ++check;
    if (check == argc) return std::nullopt;
    const bool file_given = check + 1 < argc && argv[check + 1][0] != '-';
    for (int k = 1; k < argc; ++k) {
        if (k != check && !(file_given && k == check + 1)) return usage_error(argv[k]);
    }
    const std::string file = file_given ? argv[check + 1] : kConfigFileName;
    return check_config_file(file, stdout, stderr);
}

}  // namespace

std::optional<int> answer_command_line(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        if (std::string_view(argv[k]) == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int k = 1; k < argc; ++k) {
        if (std::string_view(argv[k]) == "--version") {
            std::fputs("zuzidez 1.0\n", stdout);
            return 0;
        }
    }
    return answer_check(argc, argv);
}

}  // namespace zuzidez
