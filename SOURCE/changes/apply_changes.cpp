/*
 * Turns a change list into new file bytes without touching the disk. apply_changes takes the
 * changes in order and hands each to make, which finds its place in the current text and gives
 * back either an Edit, a byte span with its replacement, or a Refused. Edits are applied to a
 * growing copy, so a later change sees what the earlier ones did, and the first refusal drops that
 * copy. A single change on the old bytes is handed on as a span with no copy made.
 */
#include "apply_changes.hpp"

#include <optional>
#include <vector>

#include "SOURCE/configuration/answer_rules.hpp"
#include "SOURCE/messages/messages.hpp"
#include "config_places.hpp"
#include "console/input/line_reader.hpp"

namespace zuzidez {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string_view key_name_of(const layout::Entry& entry) {
    return layout::key_name(entry.key);
}

// Why `value` cannot stand as an answer of `kind`, or nothing: a byte that would end or
// break its line, more than an answer holds, or what KOVA takes there.
std::optional<std::string> value_problem(layout::Answer kind, std::string_view value) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative and be refused
    // as a control byte.
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20) return control_byte_in_value(c);
    }
    if (value.size() > console::kLineBound)
        return value_too_long(value.size(), console::kLineBound);
    if (const std::optional<std::string_view> wanted =
            answer_problem(kind, AnswerText::whole(value)))
        return "expected " + std::string(*wanted);
    return std::nullopt;
}

// One change's work: the bytes from `begin` to `end` become `replacement`.
struct Edit {
    // The span is half open, as in [begin, end). Equal offsets insert, and an empty replacement
    // deletes.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string replacement;
};

// Only the value's span is replaced, so the key before it and the line end after it keep their
// bytes.
Edit replacing(const EntryPlace& place, std::string_view value) {
    return {place.value_begin, place.value_end, std::string(value)};
}

using Outcome = std::variant<Edit, Refused>;

// The pointers lead into places.blocks, so the caller must keep `places` alive for as long as it
// uses them.
std::vector<const BlockPlace*> blocks_numbered(const Places& places, std::uint32_t number) {
    std::vector<const BlockPlace*> found;
    for (const BlockPlace& block : places.blocks) {
        if (block.number == number) found.push_back(&block);
    }
    return found;
}

// The one block of conference `number`, whole; the refusal where there is none, or more
// than one, or it is damaged.
std::variant<const BlockPlace*, Refused> the_block(const Places& places, std::uint32_t number,
                                                   const Change& change) {
    const std::vector<const BlockPlace*> found = blocks_numbered(places, number);
    if (found.empty()) return Refused{change.given, conference_not_in_file(number)};
    if (found.size() > 1) {
        std::vector<std::uint64_t> lines;
        for (const BlockPlace* block : found)
            lines.push_back(block->conf_line);
        return Refused{change.given, conference_more_than_once(number, lines)};
    }
    const BlockPlace& block = *found.front();
    // A damaged block is refused, and its line range goes along so that the findings on those
    // lines can be printed.
    if (!block.whole) {
        return Refused{change.given, block_not_in_place(number, block.first_line, block.last_line),
                       block.first_line, block.last_line};
    }
    return &block;
}

std::optional<Refused> already_there(const Places& places, std::uint32_t number,
                                     const Change& change) {
    const std::vector<const BlockPlace*> found = blocks_numbered(places, number);
    if (found.empty()) return std::nullopt;
    return Refused{change.given, conference_already_in_file(number, found.front()->conf_line)};
}

Outcome set_new_file_entry(std::string_view text, const Change& change) {
    const std::size_t row = change.entry.index;
    const layout::Entry& entry = layout::kNewFileEntries[row];
    // The value is judged before the place is looked for, so an unfit value is the reason given
    // even where the entry is missing too.
    if (std::optional<std::string> problem = value_problem(entry.answer, change.value))
        return Refused{change.given, *problem};
    const Places places = places_of(text, false);
    const std::string name(new_file_entry_name(row));
    if (!places.section.present)
        return Refused{change.given, entry_not_in_file(name, !text.empty())};
    const std::optional<EntryPlace>& place = places.section.entries[row];
    if (!place) {
        // What --check finds from the file's start to the line the entry belongs on
        // tells why it is not there.
        const std::uint64_t line = row + 3;
        return Refused{change.given, entry_not_in_place(name, line), 1, line};
    }
    return replacing(*place, change.value);
}

Outcome set_conference_entry(std::string_view text, const Change& change) {
    const layout::Entry& entry = layout::kConferenceEntries[change.entry.index];
    if (std::optional<std::string> problem = value_problem(entry.answer, change.value))
        return Refused{change.given, *problem};
    const Places places = places_of(text, true);
    const auto block = the_block(places, change.entry.conference, change);
    if (const Refused* refused = std::get_if<Refused>(&block)) return *refused;
    // A new conference number must not be one another block has. The test compares numbers, not
    // texts, and a block given its own number again is let through, as it would otherwise clash
    // with itself.
    if (entry.unique == layout::Unique::conference) {
        // Dereferenced without a test: this relies on value_problem having refused whatever is not
        // a conference number.
        const std::uint32_t number = *conference_number_in(AnswerText::whole(change.value));
        if (number != change.entry.conference) {
            if (std::optional<Refused> refused = already_there(places, number, change))
                return *refused;
        }
    }
    return replacing(std::get<const BlockPlace*>(block)->entries[change.entry.index], change.value);
}

Outcome add_conference(std::string_view text, const Change& change) {
    // The answers stand in the layout's order, and the first one that does not fit is the one
    // reported.
    for (std::size_t k = 0; k < change.answers.size(); ++k) {
        const layout::Entry& entry = layout::kConferenceEntries[k];
        if (std::optional<std::string> problem = value_problem(entry.answer, change.answers[k]))
            return Refused{change.given,
                           answer_refused(key_name_of(entry), change.answers[k], *problem)};
    }
    // Answer 0 is the conference number, and the loop above must have passed it before it is
    // dereferenced here.
    const std::uint32_t number = *conference_number_in(AnswerText::whole(change.answers[0]));
    if (std::optional<Refused> refused = already_there(places_of(text, true), number, change))
        return *refused;
    // As entry 2 writes it: the empty line, then each entry.
    Edit block{text.size(), text.size(), std::string(kCrLf)};
    // The Edit starts and ends at text.size(), so the block is inserted after the last byte and
    // nothing is overwritten.
    for (std::size_t k = 0; k < change.answers.size(); ++k) {
        block.replacement += layout::kConferenceEntries[k].key;
        block.replacement += change.answers[k];
        block.replacement += kCrLf;
    }
    return block;
}

Outcome remove_conference(std::string_view text, const Change& change) {
    const Places places = places_of(text, true);
    const auto block = the_block(places, change.conference, change);
    if (const Refused* refused = std::get_if<Refused>(&block)) return *refused;
    const BlockPlace& found = *std::get<const BlockPlace*>(block);
    return Edit{found.begin, found.end, ""};
}

Outcome make(std::string_view text, bool exists, const Change& change) {
    const bool adds = change.kind == Change::Kind::add_conference;
    // Setting and removing need a file to work on; adding a conference does not, and its block
    // then starts from empty text.
    if (!exists && !adds) return Refused{change.given, std::string(kNoConfigFile)};
    switch (change.kind) {
        case Change::Kind::set:
            if (change.entry.of_conference) return set_conference_entry(text, change);
            return set_new_file_entry(text, change);
        case Change::Kind::add_conference:
            return add_conference(text, change);
        case Change::Kind::remove_conference:
            return remove_conference(text, change);
    }
    return Edit{};
}

// Empty text gives false, so an empty last line is not taken for end-of-file marks.
bool all_marks(std::string_view text) {
    return !text.empty() && text.find_first_not_of('\x1a') == std::string_view::npos;
}

}  // namespace

std::string empty_new_file() {
    std::string text;
    for (std::size_t from = 0; from < layout::kNewFileHeader.size();) {
        // Each header line must end in a line feed. Were the last one missing, find would give
        // npos, lf + 1 would wrap to 0 and the loop would start over.
        const std::size_t lf = layout::kNewFileHeader.find('\n', from);
        text += layout::kNewFileHeader.substr(from, lf - from);
        text += kCrLf;
        from = lf + 1;
    }
    for (const layout::Entry& entry : layout::kNewFileEntries) {
        text += entry.key;
        text += kCrLf;
    }
    return text;
}

std::string with_crlf_line_ends(std::string_view bytes) {
    std::string text;
    // Room for one added byte in every 16, so 1600 bytes reserve 1700. Shorter lines with bare
    // line feeds need more, and the string then grows by itself.
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t at = 0; at < bytes.size();) {
        const TextLine line = line_at(bytes, at);
        const std::string_view line_text = line.text(bytes);
        text += line_text;
        // DOS's end-of-file mark after the last line end is no line of its own.
        if (line.ending != Ending::none || !all_marks(line_text)) text += kCrLf;
        at = line.end;
    }
    return text;
}

// Bytes from 0x80 up are printed as they are; one control byte or 0x7f anywhere has the whole
// value quoted.
std::string listed_value(std::string_view value) {
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') return quoted_in_full(value);
    }
    return std::string(value);
}

bool Made::changes_nothing(std::string_view old) const {
    if (whole) return *whole == old;
    // A cut tail counts as a change even where the replacement equals the old span, because
    // old_end then falls short of old.size().
    return old_end == old.size() && old.substr(begin, end - begin) == replacement;
}

// Each change is made on what the ones before it made; only the last is left a span of
// the bytes it was made on, and only where those are the old ones.
std::variant<Made, Refused> apply_changes(std::string_view old, bool exists,
                                          const ChangeList& list) {
    // While `text` is unset, the work is done on this view of the old bytes without the tail past
    // append_point.
    const std::string_view kept = old.substr(0, append_point(old));
    std::optional<std::string> text;
    if (list.new_file) text = empty_new_file();
    const bool exists_now = exists || list.new_file;
    // Line ends are converted before the changes, so the offsets of each Edit are found in the
    // converted text.
    if (list.fix_line_ends) {
        if (!exists_now) return Refused{"--fix-line-ends", std::string(kNoConfigFile)};
        // The argument may view *text itself; the result is a separate string, complete before it
        // is assigned over the old one.
        text = with_crlf_line_ends(text ? std::string_view(*text) : kept);
    }
    for (std::size_t k = 0; k < list.changes.size(); ++k) {
        // Taken anew in each round, since the replace below can move the string's bytes and leave
        // an earlier view dangling.
        const std::string_view now = text ? std::string_view(*text) : kept;
        Outcome outcome = make(now, exists_now, list.changes[k]);
        if (Refused* refused = std::get_if<Refused>(&outcome)) return std::move(*refused);
        Edit& edit = std::get<Edit>(outcome);
        // True only for a list of one change with neither a new file nor a line end fix: with two
        // changes, the first round has already filled `text`.
        if (!text && k + 1 == list.changes.size())
            return Made{std::nullopt, edit.begin, edit.end, std::move(edit.replacement),
                        kept.size()};
        if (!text) text = std::string(kept);
        // The offsets hold because this is the same text, byte for byte, that make was given.
        text->replace(edit.begin, edit.end - edit.begin, edit.replacement);
    }
    Made made;
    // With no changes and nothing rebuilt, the result is the old bytes up to the append point.
    made.whole = text ? std::move(*text) : std::string(kept);
    return made;
}

}  // namespace zuzidez
