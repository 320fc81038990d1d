#include "command_line.hpp"

#include <cstdio>
#include <string_view>

namespace zuzidez {
namespace {

constexpr const char* kUsage =
    "Usage: zuzidez [--help | --version]\n"
    "\n"
    "Writes KOVA.CFG, the configuration file of the KOVA QWK/REP mail exchanger, in the\n"
    "current directory. A menu offers:\n"
    "  1  create a new KOVA.CFG (23 questions; an existing file is kept as KOVA.BAK)\n"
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
    "See zuzidez(1) for every question, the file format and the environment it reads.\n";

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
    return std::nullopt;
}

}  // namespace zuzidez
