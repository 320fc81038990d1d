#include "command_line.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_check.hpp"
#include "config_file.hpp"
#include "console/key_table.hpp"
#include "messages.hpp"

namespace zuzidez {
namespace {

enum class Request { help, version, check };

struct Option {
    std::string_view long_name;  // without its "--"
    char short_name;             // '\0' for none
    Request request;
    // Whether it takes an operand of its own, attached (--name=OPERAND) or as the
    // argument right after it; every other operand is refused, as the menu takes none.
    bool takes_operand;
    std::string_view operand_name;  // in --help
    // Answered as soon as it is read, as GNU tools answer --help: what follows is not
    // looked at, so "--help --bogus" still helps.
    bool answered_at_once;
    std::string_view description;  // its line in --help
};

constexpr std::array<Option, 3> kOptions = {{
    {"help", 'h', Request::help, false, "", true, "display this help and exit"},
    {"version", 'V', Request::version, false, "", true, "output version information and exit"},
    {"check", '\0', Request::check, true, " [FILE]", false,
     "check KOVA.CFG (or FILE), print what KOVA would trip over, and exit"},
}};

constexpr std::string_view kAbout =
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
    "A dialogue is all or nothing: one that does not finish (Ctrl-C, a signal, a hang-up,\n"
    "the end of input, a failed write) leaves KOVA.CFG and KOVA.BAK as they were.\n"
    "\n"
    "--check reads KOVA.CFG (or FILE), writes nothing, and prints each line KOVA would\n"
    "trip over as FILE:LINE: message, then a summary line.\n";

constexpr std::string_view kExitStatus =
    "Exit status: 0; 1 when KOVA.CFG or standard output could not be written or a\n"
    "dialogue did not finish (the message on the screen or standard error says which);\n"
    "2 for a command line it cannot take; 128 + n when ended by signal n. With --check:\n"
    "0 when it found nothing, 1 when it found problems, 2 when the file cannot be read.\n"
    "\n"
    "See zuzidez(1) for every question, the file format and the environment it reads.\n";

constexpr std::string_view kVersion =
    "zuzidez 1.0\n"
    "Copyright (c) 2026 The ZUZIDEZ developers\n"
    "License MIT: this is free software; you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::size_t kOptionColumn = 18;

std::string usage() {
    std::string text = "Usage: zuzidez [OPTION]\n       zuzidez --check [FILE]\n";
    text += kAbout;
    text += "\nOptions:\n";
    for (const Option& option : kOptions) {
        std::string names = "  ";
        names += option.short_name != '\0' ? std::string{'-', option.short_name, ','} : "   ";
        names += " --";
        names += option.long_name;
        names += option.operand_name;
        names.resize(std::max(kOptionColumn, names.size() + 2), ' ');
        text += names;
        text += option.description;
        text += '\n';
    }
    text += '\n';
    text += console::key_help();
    text += '\n';
    text += kExitStatus;
    return text;
}

struct CommandLine {
    const Option* option = nullptr;           // none: the menu runs
    std::optional<std::string_view> operand;  // the option's own
    std::vector<std::string_view> strays;     // operands no option takes
    std::string error;  // why the command line cannot be taken; empty if it can
};

const Option* option_named(std::string_view long_name) {
    for (const Option& option : kOptions)
        if (option.long_name == long_name) return &option;
    return nullptr;
}

const Option* option_lettered(char short_name) {
    for (const Option& option : kOptions)
        if (option.short_name != '\0' && option.short_name == short_name) return &option;
    return nullptr;
}

// Each of the readers below says whether to read on: not after an error, nor after an
// option answered at once.
bool take(const Option& option, CommandLine& line) {
    line.option = &option;
    return !option.answered_at_once;
}

bool take_long_option(std::string_view argument, CommandLine& line) {
    const std::string_view name_and_operand = argument.substr(2);
    const std::size_t equals = name_and_operand.find('=');
    const Option* option = option_named(name_and_operand.substr(0, equals));
    if (option == nullptr) {
        line.error = unrecognized_option(argument);
        return false;
    }
    if (equals != std::string_view::npos) {
        if (!option->takes_operand) {
            line.error = option_without_argument(argument.substr(0, 2 + equals));
            return false;
        }
        line.operand = name_and_operand.substr(equals + 1);
    }
    return take(*option, line);
}

// A cluster such as -Vh is its letters in turn.
bool take_short_options(std::string_view argument, CommandLine& line) {
    for (std::size_t k = 1; k < argument.size(); ++k) {
        const Option* option = option_lettered(argument[k]);
        if (option == nullptr) {
            line.error = invalid_option(argument.substr(k, 1));
            return false;
        }
        if (!take(*option, line)) return false;
    }
    return true;
}

bool is_option(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';  // "-" alone is an operand
}

// An option's operand stands right after it; "--" ends the options.
CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    bool options_ended = false;
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (options_ended || !is_option(argument)) {
            line.strays.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (!(argument.starts_with("--") ? take_long_option(argument, line)
                                                : take_short_options(argument, line))) {
            return line;
        } else if (line.option->takes_operand && !line.operand && k + 1 < argc &&
                   !is_option(argv[k + 1])) {
            line.operand = argv[++k];
        }
    }
    if (!line.strays.empty()) line.error = unexpected_argument(line.strays.front());
    return line;
}

int refuse(const std::string& error) {
    std::fprintf(stderr, "zuzidez: %s\n%s\n", error.c_str(), std::string(kTryHelp).c_str());
    return kUsageError;
}

// An answer that did not arrive (a full disk, a closed standard output) must not pass
// for one that did.
int print(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "zuzidez: %s\n", write_error(errno).c_str());
    return 1;
}

}  // namespace

std::optional<int> answer_command_line(int argc, char** argv) {
    const CommandLine line = read_command_line(argc, argv);
    if (!line.error.empty()) return refuse(line.error);
    if (line.option == nullptr) return std::nullopt;
    switch (line.option->request) {
        case Request::help:
            return print(usage());
        case Request::version:
            return print(kVersion);
        case Request::check:
            return check_config_file(std::string(line.operand.value_or(kConfigFileName)), stdout,
                                     stderr);
    }
    return std::nullopt;
}

}  // namespace zuzidez
