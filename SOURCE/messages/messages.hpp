// Every text the program says when something goes wrong, in one place: the failures of
// KOVA.CFG, of the input and the output, and the notices of a dialogue.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuzidez {

// How writing KOVA.CFG went wrong, as the call that met it gives it back.
struct Failure {
    enum class What {
        cannot_open,         // KOVA.CFG could not be opened, or no new file made beside it
        cannot_keep_backup,  // the old KOVA.CFG could not be kept as KOVA.BAK
        shared_file,         // KOVA.CFG belongs to another user in a shared directory
        shared_backup,       // so does KOVA.BAK
        write_failed,        // a write, a lock or a rename failed; see undo_error
        backup_failed,       // KOVA.BAK could not be made at the commit; KOVA.CFG as it was
        not_on_disk,         // KOVA.CFG holds the dialogue's entries, the sync failed
        backup_not_kept,     // KOVA.CFG is the new file; the old one did not become KOVA.BAK
        sync_at_exit,        // a script's blocks are in KOVA.CFG, bringing them to disk failed
        changed_meanwhile,   // another program changed KOVA.CFG after it was read; as it left it
    };
    What what = What::write_failed;
    int error = 0;
    // Why a failed write into KOVA.CFG could not be taken back; 0 when the file is as
    // it was before the dialogue.
    int undo_error = 0;
    // With undo_error: the old bytes are KOVA.BAK, on disk, for the operator to put back.
    bool old_in_backup = false;
    // There was no KOVA.CFG to keep as it was: none was written.
    bool no_file = false;
};

// What became of the KOVA.CFG a new file took the place of.
enum class Replaced {
    nothing,            // there was none, or an empty one, or a FIFO or a device
    kept_as_backup,     // it is KOVA.BAK now
    own_file_replaced,  // a file this run wrote; KOVA.BAK still holds the one before
};

std::string message_of(const Failure& failure);

inline constexpr std::string_view kNewFileDialogue = "the new-file dialogue";
inline constexpr std::string_view kConferenceDialogue = "the add-conference dialogue";
inline constexpr std::string_view kNewFileUnfinished =
    "the new-file dialogue did not finish; KOVA.CFG is as it was";
inline constexpr std::string_view kNewFileUnfinishedNoFile =
    "the new-file dialogue did not finish; no KOVA.CFG was written";
inline constexpr std::string_view kConferenceUnfinished =
    "the add-conference dialogue did not finish; KOVA.CFG is as it was";
inline constexpr std::string_view kConferenceUnfinishedNoFile =
    "the add-conference dialogue did not finish; no KOVA.CFG was written";
inline constexpr std::string_view kSentDialoguesNotRun = "the dialogues sent after it were not run";
inline constexpr std::string_view kWaitingNotice =
    "Waiting for KOVA.CFG: another program is writing it (Ctrl-C stops the wait)";

// What a run says on standard error when it cut the NUL bytes an append cut short by a
// power cut left at KOVA.CFG's end: no failure, the run goes on.
std::string torn_tail_cut(long long bytes);

// Where a script's lines fell out of step with the questions and the run stopped: a
// menu line (`line` its number) that chooses nothing, an answer of the wrong kind for its
// entry, lines after the exit choice (the first of them, how many, whether more were
// left uncounted).
struct InputText {
    std::string_view kept;  // what the line kept
    std::uint64_t length;   // its length as it came
};
std::string no_menu_choice(std::uint64_t line, InputText text);
std::string answer_of_wrong_kind(std::uint64_t line, std::string_view entry, InputText answer,
                                 std::string_view expected, std::string_view dialogue);
std::string lines_after_exit(std::uint64_t line, std::uint64_t count, bool more);

// What a dialogue wrote, shown on the menu after it: a new file and what became of the
// one it replaced (with that one's conferences, where they could be counted), or a
// conference (its number as answered) and how many KOVA.CFG holds now.
std::string new_file_written(Replaced replaced, std::optional<std::uint64_t> conferences);
std::string conference_added(std::string_view number, std::optional<std::uint64_t> conferences);

std::string input_failure(int error);
std::string output_failure(int error);

// What --help, --version and --check say when their output cannot be written, and
// --check of a file it cannot read ("standard input" for -).
std::string write_error(int error);
std::string cannot_read(std::string_view name, int error);

// A command line refused, each naming the argument as it was given, quoted.
std::string unrecognized_option(std::string_view argument);
std::string option_without_argument(std::string_view option);
std::string invalid_option(std::string_view letter);
std::string unexpected_argument(std::string_view argument);
std::string ambiguous_option(std::string_view argument, const std::vector<std::string>& options);
std::string option_needs_argument(std::string_view option);
std::string letter_needs_argument(std::string_view letter);
// A -C DIR that cannot be entered.
std::string cannot_enter(std::string_view directory, int error);
// A change by name that cannot be read from the command line, a usage error: `given` is
// the option as given ("--set APPEND").
std::string expected_key_and_value(std::string_view given);
std::string no_entry_named(std::string_view given, std::string_view name);
std::string expected_answers(std::string_view given, std::string_view names);
std::string expected_conference_number(std::string_view given);
std::string options_apart(std::string_view option, std::string_view other);

// Why a change by name is refused, each said after the option as given.
inline constexpr std::string_view kNoConfigFile = "there is no KOVA.CFG";
inline constexpr std::string_view kNoBackupFile = "there is no KOVA.BAK";
std::string control_byte_in_value(char byte);
std::string value_too_long(std::size_t length, std::size_t most);
std::string answer_refused(std::string_view entry, std::string_view answer, std::string_view why);
std::string entry_not_in_file(std::string_view entry, bool file_has_blocks);
std::string not_a_regular_file(std::string_view name);
std::string entry_not_in_place(std::string_view entry, std::uint64_t line);
std::string conference_not_in_file(std::uint32_t number);
std::string conference_more_than_once(std::uint32_t number,
                                      const std::vector<std::uint64_t>& lines);
std::string conference_already_in_file(std::uint32_t number, std::uint64_t line);
std::string block_not_in_place(std::uint32_t number, std::uint64_t first, std::uint64_t last);
// The whole message: the option, why, and that nothing was written.
std::string change_refused(std::string_view given, std::string_view reason, bool no_file);
// What --list and --get say of entries they cannot find where KOVA reads them.
std::string entries_not_listed(std::uint64_t count);
std::string entry_not_found(std::string_view name);
// A value in double quotes, every byte as quoted_for_the_terminal shows it, none left out.
std::string quoted_in_full(std::string_view bytes);

inline constexpr std::string_view kTryHelp = "Try 'zuzidez --help' for more information.";

// A message as standard error gives it, after "zuzidez: ": in lower case, as other
// programs' messages there are, where the screen begins it with a capital. A first word
// in capitals, a file's name such as KOVA.CFG, stays as it is.
std::string for_standard_error(std::string_view message);

std::string system_reason(int error);
// Bytes as a message shows them, a file's name or its contents alike: printable ASCII
// as it is, every other byte as \xHH, so nothing reaches the operator's terminal as a
// control sequence. KOVA.CFG stays KOVA.CFG.
std::string quoted_for_the_terminal(std::string_view bytes);
// Text found in a file or an input line, as a message quotes it: in double quotes, as
// quoted_for_the_terminal shows it, its first kQuotedBytes bytes only, a longer text
// followed by its length. `start` holds the first bytes of a text `length` bytes long.
inline constexpr std::size_t kQuotedBytes = 64;
std::string quoted_as_found(std::string_view start, std::uint64_t length);

// `number` in decimal at `out`, which has room for kMostDecimalBytes: returns the end of
// its digits (the bytes after them up to that room may be overwritten).
inline constexpr std::size_t kMostDecimalBytes = 20;

namespace decimal {

inline constexpr std::uint32_t kEightDigitsCeiling = 100'000'000;

// The eight decimal digits of `number`, below kEightDigitsCeiling, leading zeros
// included, as bytes in the order they are written: each step splits every lane of
// the word in two, its high digits in the lower half, with no division and no branch
// on the number's length (which findings' numbers vary in from one to the next).
inline std::uint64_t eight_digits(std::uint32_t number) {
    std::uint64_t lanes = (number / 10000) | std::uint64_t{number % 10000} << 32;
    std::uint64_t high = ((lanes * 10486) >> 20) & 0x0000007F'0000007F;  // each lane / 100
    lanes = high | (lanes - high * 100) << 16;
    high = ((lanes * 103) >> 10) & 0x000F000F'000F000F;  // each lane / 10
    lanes = high | (lanes - high * 10) << 8;
    return lanes;
}

}  // namespace decimal

// Inline, as the two after it are: --check writes two or three numbers in each finding.
inline char* write_decimal(char* out, std::uint64_t number) {
    static_assert(std::endian::native == std::endian::little);
    if (number >= decimal::kEightDigitsCeiling)
        return std::to_chars(out, out + kMostDecimalBytes, number).ptr;
    const std::uint64_t digits = decimal::eight_digits(static_cast<std::uint32_t>(number));
    // The zeros before the first digit, the last digit kept for 0 itself.
    const int leading = std::countr_zero(digits | std::uint64_t{1} << 56) / 8;
    const std::uint64_t text = (digits >> (8 * leading)) + 0x30303030'30303030;
    std::memcpy(out, &text, sizeof text);
    return out + (8 - leading);
}

// The same two written at `out`, for --check's findings, which are many: each returns the
// end of what it wrote. `out` has room for 4 bytes of each byte of `bytes`, or for
// kMostQuotedAsFound.
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";
inline char* write_for_the_terminal(char* out, std::string_view bytes) {
    constexpr std::string_view kDigits = kHexDigits;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            *out++ = c;
        } else {
            *out++ = '\\';
            *out++ = 'x';
            *out++ = kDigits[byte >> 4];
            *out++ = kDigits[byte & 15];
        }
    }
    return out;
}
inline constexpr std::size_t kMostQuotedAsFound =
    2 + 4 * kQuotedBytes + std::string_view("... ( bytes)").size() + kMostDecimalBytes;
inline char* write_quoted_as_found(char* out, std::string_view start, std::uint64_t length) {
    *out++ = '"';
    out = write_for_the_terminal(out, start.substr(0, kQuotedBytes));
    *out++ = '"';
    if (length <= kQuotedBytes) return out;
    constexpr std::string_view kOpen = "... (";
    constexpr std::string_view kClose = " bytes)";
    out = std::copy(kOpen.begin(), kOpen.end(), out);
    out = write_decimal(out, length);
    return std::copy(kClose.begin(), kClose.end(), out);
}

}  // namespace zuzidez
