#include "messages.hpp"

#include <algorithm>
#include <cstring>

namespace zuzidez {
namespace {

constexpr std::string_view kCannotWrite = "Cannot write KOVA.CFG: ";
constexpr std::string_view kCannotKeep = "Cannot keep the old KOVA.CFG as KOVA.BAK: ";
constexpr std::string_view kShared = "it belongs to another user in a shared directory";
constexpr std::string_view kWritingFailed = "Writing KOVA.CFG failed: ";

std::string joined(std::string_view first, std::string_view second) {
    std::string out(first);
    out += second;
    return out;
}

// An argument is often a file's name, and may carry escape sequences as one can.
std::string naming(std::string_view what, std::string_view argument) {
    std::string out(what);
    out += " '";
    out += quoted_for_the_terminal(argument);
    out += '\'';
    return out;
}

std::string write_failure(const Failure& failure) {
    std::string message = joined(kWritingFailed, system_reason(failure.error));
    if (failure.undo_error == 0 && failure.no_file) return message + "; no KOVA.CFG was written";
    if (failure.undo_error == 0) return message + "; KOVA.CFG is as it was";
    message += "; KOVA.CFG is not as it was, taking the write back failed: ";
    message += system_reason(failure.undo_error);
    if (failure.old_in_backup) message += "; the old one is KOVA.BAK";
    return message;
}

}  // namespace

std::string message_of(const Failure& failure) {
    switch (failure.what) {
        case Failure::What::cannot_open:
            return joined(kCannotWrite, system_reason(failure.error));
        case Failure::What::cannot_keep_backup:
            return joined(kCannotKeep, system_reason(failure.error));
        case Failure::What::shared_file:
            return joined(kCannotWrite, kShared);
        case Failure::What::shared_backup:
            return joined(kCannotKeep, kShared);
        case Failure::What::write_failed:
            return write_failure(failure);
        case Failure::What::backup_failed:
            return joined(kCannotKeep, system_reason(failure.error)) + "; KOVA.CFG is as it was";
        case Failure::What::not_on_disk:
            return "KOVA.CFG is written, but bringing it to disk failed: " +
                   system_reason(failure.error);
        case Failure::What::backup_not_kept:
            return "KOVA.CFG is written, but keeping the old one as KOVA.BAK failed: " +
                   system_reason(failure.error) + "; KOVA.BAK is as it was";
        case Failure::What::sync_at_exit:
            return "KOVA.CFG holds the blocks, but bringing them to disk failed: " +
                   system_reason(failure.error);
    }
    return joined(kWritingFailed, system_reason(failure.error));
}

std::string torn_tail_cut(long long bytes) {
    return "KOVA.CFG ended in " + std::to_string(bytes) +
           " NUL bytes after its last whole line, as an append cut short by a power cut "
           "leaves it; they are cut off";
}

namespace {

std::string input_line(std::uint64_t line) {
    return "input line " + std::to_string(line) + ": ";
}

std::string conferences(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " conference" : " conferences");
}

}  // namespace

std::string no_menu_choice(std::uint64_t line, InputText text) {
    std::string message = input_line(line) + quoted_as_found(text.kept, text.length) +
                          " is no menu choice; the input is out of step, nothing ";
    if (line <= 1) return message + "was run";
    return message + "after line " + std::to_string(line - 1) + " was run";
}

std::string answer_of_wrong_kind(std::uint64_t line, std::string_view entry, InputText answer,
                                 std::string_view expected, std::string_view dialogue) {
    return input_line(line) + std::string(entry) + " is " +
           quoted_as_found(answer.kept, answer.length) + ": expected " + std::string(expected) +
           "; " + std::string(dialogue) + " was not written and nothing after it was run";
}

std::string lines_after_exit(std::uint64_t line, std::uint64_t count, bool more) {
    std::string message = input_line(line) + std::to_string(count);
    if (more) message += " or more";
    message += count == 1 && !more ? " line after the exit choice was"
                                   : " lines after the exit choice were";
    return message + " not read";
}

std::string new_file_written(Replaced replaced, std::optional<std::uint64_t> conferences_kept) {
    std::string message = "KOVA.CFG written: a new file";
    switch (replaced) {
        case Replaced::nothing:
            return message;
        case Replaced::kept_as_backup:
            if (!conferences_kept || *conferences_kept == 0)
                return message + "; the old one is KOVA.BAK";
            return message + "; the old one, with its " + conferences(*conferences_kept) +
                   ", is KOVA.BAK";
        case Replaced::own_file_replaced:
            return message + "; KOVA.BAK is as it was";
    }
    return message;
}

std::string conference_added(std::string_view number, std::optional<std::uint64_t> held) {
    std::string message = number.empty() ? std::string("A conference without a number")
                                         : "Conference " + quoted_for_the_terminal(number);
    message += " added to KOVA.CFG";
    if (held) message += ": " + conferences(*held);
    return message;
}

std::string input_failure(int error) {
    return "Cannot read standard input: " + system_reason(error);
}

std::string output_failure(int error) {
    return "cannot write standard output: " + system_reason(error);
}

std::string write_error(int error) {
    return "write error: " + system_reason(error);
}

std::string cannot_read(std::string_view name, int error) {
    std::string message = "cannot read ";
    message += quoted_for_the_terminal(name);
    message += ": ";
    message += system_reason(error);
    return message;
}

std::string unrecognized_option(std::string_view argument) {
    return naming("unrecognized option", argument);
}

std::string option_without_argument(std::string_view option) {
    return naming("option", option) + " doesn't allow an argument";
}

std::string invalid_option(std::string_view letter) {
    return naming("invalid option --", letter);
}

std::string unexpected_argument(std::string_view argument) {
    return naming("unexpected argument", argument);
}

std::string ambiguous_option(std::string_view argument, const std::vector<std::string>& options) {
    std::string message = naming("option", argument) + " is ambiguous; possibilities:";
    for (const std::string& option : options)
        message += naming("", option);
    return message;
}

std::string option_needs_argument(std::string_view option) {
    return naming("option", option) + " requires an argument";
}

std::string letter_needs_argument(std::string_view letter) {
    return naming("option requires an argument --", letter);
}

std::string cannot_enter(std::string_view directory, int error) {
    return naming("cannot change to directory", directory) + ": " + system_reason(error);
}

std::string for_standard_error(std::string_view message) {
    std::string out(message);
    const auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    if (out.size() > 1 && is_upper(out[0]) && is_lower(out[1]))
        out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
}

std::string system_reason(int error) {
    return std::strerror(error);
}

std::string quoted_for_the_terminal(std::string_view bytes) {
    std::string out(4 * bytes.size(), '\0');
    out.resize(static_cast<std::size_t>(write_for_the_terminal(out.data(), bytes) - out.data()));
    return out;
}

std::string quoted_as_found(std::string_view start, std::uint64_t length) {
    char quoted[kMostQuotedAsFound];
    return std::string(quoted, write_quoted_as_found(quoted, start, length));
}

}  // namespace zuzidez
