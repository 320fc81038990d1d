#include "command_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SOURCE/changes/change_file.hpp"
#include "SOURCE/checker/config_check.hpp"
#include "SOURCE/messages/messages.hpp"
#include "SOURCE/writer/config_file.hpp"
#include "console/input/key_table.hpp"

namespace zuzidez {
namespace {

enum class Request {
    help,
    version,
    check,
    list,
    get,
    directory,
    as_typed,
    set,
    add_conference,
    remove_conference,
    new_file,
    fix_line_ends,
    restore,
};

// As getopt_long has them: an optional argument is taken attached only (--check=FILE),
// a required one attached or as the next argument, whatever it looks like.
enum class Argument { none, optional, required };

struct Option {
    std::string_view long_name;  // without its "--"
    char short_name;             // '\0' for none
    Request request;
    Argument argument;
    std::string_view shown_with;  // what follows its names in --help
    // Answered as soon as it is read, as GNU tools answer --help: what follows is not
    // looked at, so "--help --bogus" still helps.
    bool answered_at_once;
    std::string_view description;  // its line in --help
};

constexpr std::array<Option, 13> kOptions = {{
    {"help", 'h', Request::help, Argument::none, "", true, "display this help and exit"},
    {"version", 'V', Request::version, Argument::none, "", true,
     "output version information and exit"},
    {"check", '\0', Request::check, Argument::optional, " [FILE]", false,
     "check KOVA.CFG (or FILE; - for standard input)\nand exit"},
    {"list", '\0', Request::list, Argument::none, "", false,
     "print each entry of KOVA.CFG as KEY=value, then\neach conference as "
     "CONFERENCE=VALUES"},
    {"get", '\0', Request::get, Argument::required, " KEY", false,
     "print the value of KEY (41.HUBNUM: of\nconference 41)"},
    {"set", '\0', Request::set, Argument::required, " KEY=VALUE", false,
     "change the value of KEY (41.CONF=14 renumbers\nconference 41)"},
    {"add-conference", '\0', Request::add_conference, Argument::required, "=VALUES", false,
     "append a conference block as entry 2 writes it,\nVALUES its CONF,HUBNUM,PRIVATE,TAG,NEXTMSG"},
    {"remove-conference", '\0', Request::remove_conference, Argument::required, "=CONF", false,
     "remove the block of conference CONF"},
    {"new", '\0', Request::new_file, Argument::none, "", false,
     "write a new KOVA.CFG from the --set values\ngiven, every other entry empty"},
    {"fix-line-ends", '\0', Request::fix_line_ends, Argument::none, "", false,
     "make every line end CR LF"},
    {"restore", '\0', Request::restore, Argument::none, "", false,
     "put KOVA.BAK back as KOVA.CFG, the file it\nreplaces becoming KOVA.BAK"},
    {"directory", 'C', Request::directory, Argument::required, "=DIR", false,
     "run in DIR, as if started there"},
    {"as-typed", '\0', Request::as_typed, Argument::none, "", false,
     "in a script, take every answer as typed,\nunchecked"},
}};

constexpr std::string_view kAbout =
    "Writes KOVA.CFG, the configuration file of the KOVA QWK/REP mail exchanger,\n"
    "in the current directory (or DIR). A menu offers:\n"
    "  1  create a new KOVA.CFG (23 questions; an existing file is kept as KOVA.BAK)\n"
    "  2  add a conference block to KOVA.CFG (5 questions; created if absent)\n"
    "  3  exit\n"
    "\n"
    "Every answer is one line, written as typed. Without a terminal the program\n"
    "reads its choices and answers from standard input, one a line:\n"
    "  printf '2\\n1\\n12\\nN\\nA\\n1\\n3\\n' | zuzidez\n"
    "The end of input at the menu ends the program as choice 3 does.\n"
    "A script's lines are checked as they are read: a menu line that chooses\n"
    "nothing, an answer of the wrong kind for its entry (Y or N, a number, a tag\n"
    "letter) or lines after the exit choice end the run with status 1, before\n"
    "anything of theirs is written; --as-typed takes every answer as typed.\n"
    "KOVA.BAK keeps the file as the run found it.\n"
    "\n"
    "A dialogue is all or nothing: one that does not finish (Ctrl-C, a signal, a\n"
    "hang-up, the end of input, a failed write) leaves KOVA.CFG and KOVA.BAK as\n"
    "they were.\n"
    "\n"
    "--check reads KOVA.CFG (or FILE), writes nothing, and prints each line KOVA\n"
    "would trip over as FILE:LINE: message, then a summary line.\n"
    "\n"
    "Entry 1 writes a new file without the old one's conferences (they stay in\n"
    "KOVA.BAK); --set changes one setting and keeps them. The changes of one run\n"
    "are made together, in one replacement of KOVA.CFG, the old file kept as\n"
    "KOVA.BAK, every byte they do not name kept as it was:\n"
    "  zuzidez --set 'LOGFILE=D:\\KOVA.LOG' --set 41.HUBNUM=142 --remove-conference=7\n"
    "A KEY is an entry's name as --list prints it (IMPORTTAG1 ... EXPORTTAG6 for\n"
    "the tag pairs), or a conference's number and entry (41.HUBNUM). A change\n"
    "KOVA could not take is refused, and KOVA.CFG is as it was. --restore is the\n"
    "way back from any change; a second --restore undoes the first.\n";

struct ExitStatus {
    std::string_view status;
    std::string_view meaning;  // its lines after the first begin in the column of the first
};

constexpr std::array<ExitStatus, 4> kExitStatuses = {{
    {"0",
     "the menu ended and every dialogue wrote what was answered, or an\n"
     "answer to --help or --version was written"},
    {"1",
     "KOVA.CFG, KOVA.BAK or standard output could not be written, standard\n"
     "input could not be read, a dialogue did not finish, a script's lines\n"
     "were out of step, a change was refused, or --list or --get found no\n"
     "entry where KOVA reads it (the screen or standard error says which)"},
    {"2", "a command line it cannot take, or a DIR it cannot enter"},
    {"128+n", "ended by signal n; the dialogue it ended wrote nothing"},
}};

constexpr std::array<ExitStatus, 3> kCheckExitStatuses = {{
    {"0", "nothing was found"},
    {"1", "problems were found, one line each"},
    {"2",
     "the file could not be read or the findings could not be written; or\n"
     "as above"},
}};

constexpr std::string_view kSeeAlso =
    "See zuzidez(1) for every question, the file format and the environment it\n"
    "reads.\n";

constexpr std::string_view kVersion =
    "zuzidez 1.0\n"
    "Copyright (c) 2026 The ZUZIDEZ developers\n"
    "License MIT: this is free software; you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

std::string names_of(const Option& option) {
    std::string names = "  ";
    names += option.short_name != '\0' ? std::string{'-', option.short_name, ','} : "   ";
    names += " --";
    names += option.long_name;
    names += option.shown_with;
    return names;
}

// Each row's text begins in one column, two blanks right of the first column's `width`;
// a text of several lines keeps that column on each.
template <typename Row, std::size_t N, typename First, typename Text>
std::string columns(const std::array<Row, N>& rows, std::size_t width, First first_of,
                    Text text_of) {
    const std::string indent(width + 2, ' ');
    std::string out;
    for (const Row& row : rows) {
        std::string first = first_of(row);
        first.resize(std::max(width + 2, first.size() + 2), ' ');
        out += first;
        for (const char c : std::string_view(text_of(row))) {
            out += c;
            if (c == '\n') out += indent;
        }
        out += '\n';
    }
    return out;
}

template <typename Row, std::size_t N, typename First>
std::size_t widest(const std::array<Row, N>& rows, First first_of) {
    std::size_t width = 0;
    for (const Row& row : rows)
        width = std::max(width, first_of(row).size());
    return width;
}

std::string status_of(const ExitStatus& s) {
    return "  " + std::string(s.status);
}

// Both tables in one column.
std::string exit_statuses(const auto& statuses) {
    const std::size_t width =
        std::max(widest(kExitStatuses, status_of), widest(kCheckExitStatuses, status_of));
    return columns(statuses, width, status_of, [](const ExitStatus& s) { return s.meaning; });
}

std::string option_list() {
    return columns(kOptions, widest(kOptions, names_of), names_of,
                   [](const Option& option) { return option.description; });
}

std::string usage() {
    std::string text =
        "Usage: zuzidez [-C DIR] [--as-typed]\n"
        "       zuzidez [-C DIR] --check [FILE]\n"
        "       zuzidez [-C DIR] --list | --get KEY\n"
        "       zuzidez [-C DIR] [--new] [--fix-line-ends] [--set KEY=VALUE]...\n"
        "               [--add-conference=VALUES]... [--remove-conference=CONF]...\n"
        "       zuzidez [-C DIR] --restore\n"
        "       zuzidez --help | --version\n";
    text += kAbout;
    text += "\nOptions:\n";
    text += option_list();
    text +=
        "Long options may be abbreviated while they stay unambiguous; -- ends the\n"
        "options. With several -C, each DIR is taken from the one before.\n";
    text += '\n';
    text += console::key_help();
    text += "\nExit status:\n";
    text += exit_statuses(kExitStatuses);
    text += "With --check:\n";
    text += exit_statuses(kCheckExitStatuses);
    text += '\n';
    text += kSeeAlso;
    return text;
}

struct CommandLine {
    const Option* answer = nullptr;        // what is answered instead of the menu; none: the menu
    std::optional<std::string_view> file;  // --check=FILE
    EntryName entry;                       // --get KEY
    ChangeList changes;
    const Option* first_change = nullptr;        // the first option that asks for a change
    const Option* first_other_change = nullptr;  // the first but --restore
    std::vector<std::string_view> directories;   // each -C in turn
    bool as_typed = false;
    std::vector<std::string_view> operands;
    std::string error;  // why the command line cannot be taken; empty if it can
};

// The option `name` stands for: the one of that very name, or the only one it begins.
// None, with the error set, when there is none or more than one.
const Option* option_named(std::string_view argument, std::string_view name, CommandLine& line) {
    std::vector<const Option*> beginning_so;
    for (const Option& option : kOptions) {
        if (option.long_name == name) return &option;
        if (option.long_name.starts_with(name)) beginning_so.push_back(&option);
    }
    if (beginning_so.size() == 1) return beginning_so.front();
    if (beginning_so.empty()) {
        line.error = unrecognized_option(argument);
    } else {
        std::vector<std::string> names;
        for (const Option* option : beginning_so)
            names.push_back("--" + std::string(option->long_name));
        line.error = ambiguous_option(argument, names);
    }
    return nullptr;
}

const Option* option_lettered(char short_name) {
    for (const Option& option : kOptions)
        if (option.short_name != '\0' && option.short_name == short_name) return &option;
    return nullptr;
}

// Each of the readers below says whether to read on: not after an error, nor after an
// option answered at once.
std::string shown(const Option& option) {
    return "--" + std::string(option.long_name);
}

// A change is read into the list as it comes, in order; a value it cannot take is a
// usage error.
bool take_change(const Option& option, std::string_view argument, CommandLine& line) {
    if (line.first_change == nullptr) line.first_change = &option;
    if (option.request != Request::restore && line.first_other_change == nullptr)
        line.first_other_change = &option;
    std::optional<std::string> error;
    switch (option.request) {
        case Request::set:
            error = read_set(argument, line.changes);
            break;
        case Request::add_conference:
            error = read_added_conference(argument, line.changes);
            break;
        case Request::remove_conference:
            error = read_removed_conference(argument, line.changes);
            break;
        case Request::new_file:
            line.changes.new_file = true;
            break;
        case Request::fix_line_ends:
            line.changes.fix_line_ends = true;
            break;
        case Request::restore:
            line.changes.restore = true;
            break;
        default:
            break;
    }
    if (!error) return true;
    line.error = *error;
    return false;
}

bool is_change(Request request) {
    switch (request) {
        case Request::set:
        case Request::add_conference:
        case Request::remove_conference:
        case Request::new_file:
        case Request::fix_line_ends:
        case Request::restore:
            return true;
        default:
            return false;
    }
}

bool take(const Option& option, std::optional<std::string_view> argument, CommandLine& line) {
    if (is_change(option.request)) return take_change(option, argument.value_or(""), line);
    if (option.request == Request::get) {
        const std::optional<EntryName> entry = entry_named(argument.value_or(""));
        if (!entry) {
            line.error = no_entry_named("--get " + std::string(argument.value_or("")),
                                        argument.value_or(""));
            return false;
        }
        line.entry = *entry;
    }
    if (option.request == Request::directory) {
        line.directories.push_back(argument.value_or(std::string_view{}));
        return true;
    }
    if (option.request == Request::as_typed) {
        line.as_typed = true;
        return true;
    }
    // One reading of the file a run: --check, --list and --get each answer alone.
    if (line.answer != nullptr && line.answer->request != option.request &&
        !option.answered_at_once) {
        line.error = options_apart(shown(option), shown(*line.answer));
        return false;
    }
    line.answer = &option;
    if (option.request == Request::check && argument) line.file = *argument;
    return !option.answered_at_once;
}

// The arguments from `next` on, which a required argument may take the first of.
struct Rest {
    int& next;
    int argc;
    char** argv;
    std::optional<std::string_view> take() {
        if (next >= argc) return std::nullopt;
        return argv[next++];
    }
};

bool take_long_option(std::string_view argument, Rest rest, CommandLine& line) {
    const std::string_view name_and_value = argument.substr(2);
    const std::size_t equals = name_and_value.find('=');
    const Option* option = option_named(argument, name_and_value.substr(0, equals), line);
    if (option == nullptr) return false;
    const std::string full_name = "--" + std::string(option->long_name);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
        value = name_and_value.substr(equals + 1);
        if (option->argument == Argument::none) {
            line.error = option_without_argument(full_name);
            return false;
        }
    } else if (option->argument == Argument::required) {
        value = rest.take();
        if (!value) {
            line.error = option_needs_argument(full_name);
            return false;
        }
    }
    return take(*option, value, line);
}

// A cluster such as -Vh is its letters in turn; a letter that takes an argument takes
// the rest of the cluster (-CDIR), or the next argument when nothing is left.
bool take_short_options(std::string_view argument, Rest rest, CommandLine& line) {
    for (std::size_t k = 1; k < argument.size(); ++k) {
        const Option* option = option_lettered(argument[k]);
        if (option == nullptr) {
            line.error = invalid_option(argument.substr(k, 1));
            return false;
        }
        if (option->argument != Argument::required) {
            if (!take(*option, std::nullopt, line)) return false;
            continue;
        }
        std::optional<std::string_view> value = argument.substr(k + 1);
        if (value->empty()) value = rest.take();
        if (!value) {
            line.error = letter_needs_argument(argument.substr(k, 1));
            return false;
        }
        return take(*option, value, line);
    }
    return true;
}

bool is_option(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';  // "-" alone is an operand
}

// --check takes one operand, its FILE, unless given as --check=FILE; the menu takes none.
void refuse_extra_operands(CommandLine& line) {
    const bool takes_a_file = line.answer != nullptr && line.answer->request == Request::check;
    std::size_t allowed = takes_a_file && !line.file ? 1 : 0;
    if (line.operands.size() > allowed) {
        line.error = unexpected_argument(line.operands[allowed]);
    } else if (allowed == 1 && !line.operands.empty()) {
        line.file = line.operands.front();
    }
}

// What reads the file and what changes it are asked one at a time; a restore puts back
// a whole file, which no change goes with.
void refuse_options_apart(CommandLine& line) {
    if (line.first_change == nullptr) return;
    if (line.answer != nullptr) {
        line.error = options_apart(shown(*line.answer), shown(*line.first_change));
        return;
    }
    if (line.changes.restore && line.first_other_change != nullptr)
        line.error = options_apart("--restore", shown(*line.first_other_change));
}

// Options and operands in any order, as getopt_long permutes them; "--" ends the
// options.
CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    bool options_ended = false;
    for (int next = 1; next < argc;) {
        const std::string_view argument = argv[next++];
        Rest rest{next, argc, argv};
        if (options_ended || !is_option(argument)) {
            line.operands.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (!(argument.starts_with("--") ? take_long_option(argument, rest, line)
                                                : take_short_options(argument, rest, line))) {
            return line;
        }
    }
    refuse_extra_operands(line);
    if (line.error.empty()) refuse_options_apart(line);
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

// Each DIR from the one before, as make -C and git -C take theirs.
bool enter_directories(const std::vector<std::string_view>& directories) {
    for (const std::string_view directory : directories) {
        if (::chdir(std::string(directory).c_str()) == 0) continue;
        std::fprintf(stderr, "zuzidez: %s\n", cannot_enter(directory, errno).c_str());
        return false;
    }
    return true;
}

int check(std::optional<std::string_view> file) {
    if (file == "-") return check_standard_input(stdout, stderr);
    return check_config_file(std::string(file.value_or(kConfigFileName)), stdout, stderr);
}

}  // namespace

std::optional<int> answer_command_line(int argc, char** argv, ScriptAnswers& script_answers,
                                       ChangeList& changes) {
    CommandLine line = read_command_line(argc, argv);
    script_answers = line.as_typed ? ScriptAnswers::as_typed : ScriptAnswers::checked;
    if (!line.error.empty()) return refuse(line.error);
    if (line.answer != nullptr && line.answer->request == Request::help) return print(usage());
    if (line.answer != nullptr && line.answer->request == Request::version) return print(kVersion);
    if (!enter_directories(line.directories)) return kUsageError;
    if (line.answer != nullptr) {
        switch (line.answer->request) {
            case Request::list:
                return list_configuration(stdout, stderr);
            case Request::get:
                return print_entry(line.entry, stdout, stderr);
            default:
                return check(line.file);
        }
    }
    changes = std::move(line.changes);
    return std::nullopt;
}

}  // namespace zuzidez
