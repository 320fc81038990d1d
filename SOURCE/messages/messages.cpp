/*
 * Builds the program's messages as strings and writes nothing itself. Error numbers come in as
 * arguments and pass through system_reason, so a later change of errno cannot alter a message.
 * Text from outside, such as file names, arguments and input lines, goes through
 * quoted_for_the_terminal or quoted_as_found, while entry names, dialogue names and reasons are
 * put in as they are given. Optional counts and flags choose the endings, so that a message claims
 * only what the caller knows.
 */
#include "messages.hpp"

#include <algorithm>
#include <cstring>

namespace zuzidez {
namespace {

// These openings end in a colon and a space, ready for a reason from the system or for kShared.
constexpr std::string_view kCannotWrite = "Cannot write KOVA.CFG: ";
constexpr std::string_view kCannotKeep = "Cannot keep the old KOVA.CFG as KOVA.BAK: ";
constexpr std::string_view kShared = "it belongs to another user in a shared directory";
constexpr std::string_view kWritingFailed = "Writing KOVA.CFG failed: ";

// Two string_views cannot be added with +, so the first is copied into a string and the second
// appended.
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

// Says what state the file was left in, not only that the write failed. undo_error decides: at 0
// the write was taken back, and no_file tells whether there was a file before. Otherwise both
// reasons are given, the one for the write first and then the one for the undo, and KOVA.BAK is
// named only if old_in_backup says that it holds the old bytes.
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

// The switch has no default, so a compiler that warns of unhandled enumerators can point out a new
// What without its text here.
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
        case Failure::What::changed_meanwhile:
            return "another program changed KOVA.CFG while the change was made; KOVA.CFG is as "
                   "it left it";
        case Failure::What::sync_at_exit:
            return "KOVA.CFG holds the blocks, but bringing them to disk failed: " +
                   system_reason(failure.error);
    }
    // Reached only by a value that is none of the enumerators; it still gives the system's reason.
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

// Only 1 takes the singular: 0 gives "0 conferences".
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

// The answer may be kept only in part, so its full length goes along and the quotation can state
// it. The dialogue is named because its earlier answers are dropped too, not just this one.
std::string answer_of_wrong_kind(std::uint64_t line, std::string_view entry, InputText answer,
                                 std::string_view expected, std::string_view dialogue) {
    return input_line(line) + std::string(entry) + " is " +
           quoted_as_found(answer.kept, answer.length) + ": expected " + std::string(expected) +
           "; " + std::string(dialogue) + " was not written and nothing after it was run";
}

std::string lines_after_exit(std::uint64_t line, std::uint64_t count, bool more) {
    std::string message = input_line(line) + std::to_string(count);
    if (more) message += " or more";
    // The singular needs an exact count of one: with `more` set, a count of 1 reads "1 or more
    // lines after the exit choice were not read".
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
            // An old file whose conferences could not be counted and one that has none get the
            // same text, so an unknown count is not passed off as zero.
            if (!conferences_kept || *conferences_kept == 0)
                return message + "; the old one is KOVA.BAK";
            return message + "; the old one, with its " + conferences(*conferences_kept) +
                   ", is KOVA.BAK";
        case Replaced::own_file_replaced:
            return message + "; KOVA.BAK is as it was";
    }
    return message;
}

// An empty number gets wording of its own instead of a gap in the sentence. The count is left out
// when it is unknown; a known one follows a colon, as in ": 3 conferences".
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
    // An empty `what` leaves just the space and the quoted name, so the options line up as " '--a'
    // '--b'" after the colon.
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
    // Compared by ASCII range and not with the <cctype> functions, so the locale has no say and a
    // negative char is no problem.
    const auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    // The second letter tells a word from a name: "Cannot" becomes "cannot", while "KOVA.CFG"
    // keeps its capitals. The size test comes first because out[1] is read; a message of one
    // letter stays as it is.
    if (out.size() > 1 && is_upper(out[0]) && is_lower(out[1]))
        out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
}

// strerror may reuse its buffer at the next call. The copy made on return lets write_failure put
// two reasons into one message.
std::string system_reason(int error) {
    return std::strerror(error);
}

std::string quoted_for_the_terminal(std::string_view bytes) {
    // Sized for the worst case, four characters for each byte, since the writer checks no bounds,
    // then cut to what was written: "a" and a newline reserve 8 and use the 5 of a\x0A. A
    // backslash is printable and stays as it is, so quoting a quoted text again changes nothing.
    std::string out(4 * bytes.size(), '\0');
    out.resize(static_cast<std::size_t>(write_for_the_terminal(out.data(), bytes) - out.data()));
    return out;
}

std::string quoted_as_found(std::string_view start, std::uint64_t length) {
    // The buffer holds the longest result there can be: two quotes, 64 bytes at four characters
    // each, the words around the length and 20 digits. `start` may be longer than 64 bytes, as the
    // writer cuts it; a text of 100 bytes shows its first 64 and then "... (100 bytes)".
    char quoted[kMostQuotedAsFound];
    return std::string(quoted, write_quoted_as_found(quoted, start, length));
}

// ---- changes by name

std::string expected_key_and_value(std::string_view given) {
    return quoted_for_the_terminal(given) + ": expected KEY=VALUE";
}

std::string no_entry_named(std::string_view given, std::string_view name) {
    return quoted_for_the_terminal(given) + ": no entry is named " + quoted_for_the_terminal(name) +
           " (zuzidez --list names them)";
}

std::string expected_answers(std::string_view given, std::string_view names) {
    return quoted_for_the_terminal(given) + ": expected " + std::string(names);
}

// The range is only stated here; the number is checked by whoever calls.
std::string expected_conference_number(std::string_view given) {
    return quoted_for_the_terminal(given) + ": expected a conference number from 0 to 65535";
}

std::string options_apart(std::string_view option, std::string_view other) {
    return std::string(option) + " cannot be given with " + std::string(other);
}

std::string control_byte_in_value(char byte) {
    // A plain char may be signed, and a negative one would index before the digits. Byte 0x1B
    // gives '1' from its high half and 'B' from its low half.
    const auto b = static_cast<unsigned char>(byte);
    return std::string("control byte 0x") + kHexDigits[b >> 4] + kHexDigits[b & 15] +
           " in the value";
}

std::string value_too_long(std::size_t length, std::size_t most) {
    return "the value is " + std::to_string(length) + " bytes long; an answer holds at most " +
           std::to_string(most);
}

std::string answer_refused(std::string_view entry, std::string_view answer, std::string_view why) {
    // The size of the view is given as the length of the whole text, so `answer` must be the full
    // answer and not a kept part of one.
    return std::string(entry) + " is " + quoted_as_found(answer, answer.size()) + ": " +
           std::string(why);
}

std::string entry_not_in_file(std::string_view entry, bool file_has_blocks) {
    std::string message = "KOVA.CFG has no " + std::string(entry);
    if (file_has_blocks) message += ": it holds conference blocks alone";
    return message;
}

std::string not_a_regular_file(std::string_view name) {
    return quoted_for_the_terminal(name) + " is not a regular file";
}

std::string entry_not_in_place(std::string_view entry, std::uint64_t line) {
    return std::string(entry) + " is not on line " + std::to_string(line) + ", where KOVA reads it";
}

std::string conference_not_in_file(std::uint32_t number) {
    return "conference " + std::to_string(number) + " is not in KOVA.CFG";
}

// Worded for two lines or more. They are listed in the order given, so the caller sorts them if
// the order matters.
std::string conference_more_than_once(std::uint32_t number,
                                      const std::vector<std::uint64_t>& lines) {
    std::string message = "conference " + std::to_string(number) + " is in KOVA.CFG " +
                          std::to_string(lines.size()) + " times, on lines ";
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) message += k + 1 == lines.size() ? " and " : ", ";
        message += std::to_string(lines[k]);
    }
    return message;
}

std::string conference_already_in_file(std::uint32_t number, std::uint64_t line) {
    return "conference " + std::to_string(number) + " is already in KOVA.CFG, on line " +
           std::to_string(line);
}

std::string block_not_in_place(std::uint32_t number, std::uint64_t first, std::uint64_t last) {
    return "the block of conference " + std::to_string(number) + " (lines " +
           std::to_string(first) + " to " + std::to_string(last) + ") is not as KOVA reads it";
}

// Takes a reason made by one of the functions above, or one of the constants in the header, and
// puts it between the option and the state of the file. Only `given` is quoted here, so a reason
// must arrive with any outside text in it already quoted.
std::string change_refused(std::string_view given, std::string_view reason, bool no_file) {
    return quoted_for_the_terminal(given) + ": " + std::string(reason) +
           (no_file ? "; no KOVA.CFG was written" : "; KOVA.CFG is as it was");
}

// Both the noun and the verb follow the count, and only 1 takes the singular.
std::string entries_not_listed(std::uint64_t count) {
    return "--list: " + std::to_string(count) +
           (count == 1 ? " entry is not where KOVA reads it"
                       : " entries are not where KOVA reads them") +
           ", and not listed; zuzidez --check names them";
}

std::string entry_not_found(std::string_view name) {
    return "--get " + std::string(name) + ": " + std::string(name) +
           " is not in KOVA.CFG where KOVA reads it";
}

// Unlike quoted_as_found it neither stops at kQuotedBytes nor adds a length, so the result can
// grow to four times the value and two quotes.
std::string quoted_in_full(std::string_view bytes) {
    std::string quoted = "\"";
    quoted += quoted_for_the_terminal(bytes);
    quoted += '"';
    return quoted;
}

}  // namespace zuzidez
