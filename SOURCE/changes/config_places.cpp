/*
 * Finds the entries and conference blocks of a KOVA.CFG held in memory and gives them back as line
 * numbers and byte offsets. places_of() walks the bytes with line_at(), goes through the new-file
 * section first and, where blocks are asked for, hands each CONF line to block_at(), which reads
 * ahead on its own. A loose test by key name tells where a section or block opens; the exact one
 * in entry_on() tells whether an entry's place is recorded. The offsets hold only for the very
 * bytes they were taken from.
 */
#include "config_places.hpp"

#include <cstring>

#include "SOURCE/configuration/answer_rules.hpp"
#include "SOURCE/configuration/entry_names.hpp"

namespace zuzidez {
namespace {

// Finding where a block opens rests on CONF being row 0 of kConferenceEntries.
constexpr std::string_view kConfName = layout::key_name(layout::kConferenceEntries[0].key);
// The header lines before the first entry.
constexpr std::uint64_t kHeaderLines = 2;

// Where the line from `from` on ends: its first CR or LF. A search for LF, then for a CR
// before it, reads each line alone, however long the file.
std::size_t line_end_at(std::string_view bytes, std::size_t from) {
    const char* begin = bytes.data() + from;
    const void* lf = std::memchr(begin, '\n', bytes.size() - from);
    const std::size_t length =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : bytes.size() - from;
    const void* cr = std::memchr(begin, '\r', length);
    // In "A\r\nB" the LF is at 2 and the CR before it at 1, so 1 is returned; with neither, the
    // text runs to the end of the bytes.
    return from + (cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : length);
}

bool is_comment(std::string_view text) {
    return !text.empty() && text[0] == ';';
}

bool opens_block(std::string_view text) {
    return is_entry_named(text, kConfName);
}

bool names_new_file_entry(std::string_view text) {
    for (const layout::Entry& entry : layout::kNewFileEntries) {
        if (is_entry_named(text, layout::key_name(entry.key))) return true;
    }
    return false;
}

// The entry on `line` when it begins with the very key text.
std::optional<EntryPlace> entry_on(std::string_view bytes, const TextLine& line,
                                   std::uint64_t number, std::string_view key) {
    // Case and spacing count here, so a line that opens_block() accepts can still have no place.
    // An empty answer gives a place whose begin and end are equal.
    if (!line.text(bytes).starts_with(key)) return std::nullopt;
    return EntryPlace{number, line.begin + key.size(), line.text_end};
}

// CONF's number, as --check reads it: after the key text, or after the "=" of a key
// spaced otherwise.
std::optional<std::uint32_t> number_on(std::string_view text) {
    const std::string_view key = layout::kConferenceEntries[0].key;
    std::string_view answer;
    if (text.starts_with(key)) {
        answer = text.substr(key.size());
    } else {
        answer = text.substr(text.find('=') + 1);
        // One space at most is dropped: an answer of two spaces and a 7 keeps one of them.
        if (answer.starts_with(' ')) answer.remove_prefix(1);
    }
    return conference_number_in(AnswerText::whole(answer));
}

// The block whose CONF is `conf`, the line before it `before` (none at the file's start).
BlockPlace block_at(std::string_view bytes, const std::optional<TextLine>& before,
                    const TextLine& conf, std::uint64_t conf_number) {
    BlockPlace block;
    block.conf_line = conf_number;
    block.number = number_on(conf.text(bytes));
    const bool after_empty_line = before && before->text_end == before->begin;
    block.first_line = after_empty_line ? conf_number - 1 : conf_number;
    block.begin = after_empty_line ? before->begin : conf.begin;
    bool whole = after_empty_line;
    TextLine line = conf;
    std::uint64_t number = conf_number;
    for (std::size_t k = 0; k < layout::kConferenceEntries.size(); ++k) {
        if (k > 0) {
            // The file ends before the block does: last_line and end stay at the last line there
            // is.
            if (line.end == bytes.size()) {
                whole = false;
                break;
            }
            line = line_at(bytes, line.end);
            ++number;
        }
        const std::optional<EntryPlace> entry =
            entry_on(bytes, line, number, layout::kConferenceEntries[k].key);
        if (entry) {
            block.entries[k] = *entry;
        } else {
            whole = false;
        }
    }
    block.whole = whole;
    block.last_line = number;
    block.end = line.end;
    return block;
}

}  // namespace

TextLine line_at(std::string_view bytes, std::size_t at) {
    TextLine line;
    line.begin = at;
    line.text_end = line_end_at(bytes, at);
    const std::string_view rest = bytes.substr(line.text_end);
    if (rest.empty()) {
        line.ending = Ending::none;
        line.end = line.text_end;
    } else if (rest.starts_with("\r\n")) {
        line.ending = Ending::cr_lf;
        line.end = line.text_end + 2;
    } else if (rest.starts_with("\r\r\n")) {
        line.ending = Ending::cr_cr_lf;
        line.end = line.text_end + 3;
    } else {
        // A CR followed by another CR but no LF ends its line alone; the second CR then ends an
        // empty line of its own.
        line.ending = rest[0] == '\n' ? Ending::lf : Ending::cr;
        line.end = line.text_end + 1;
    }
    return line;
}

Places places_of(std::string_view bytes, bool with_blocks) {
    Places places;
    std::optional<TextLine> before;
    std::uint64_t number = 0;
    bool in_section = false;
    bool header_in_place = true;
    // Each line takes in at least one byte of text or line end, so the walk moves on every time.
    for (std::size_t at = 0; at < bytes.size();) {
        const TextLine line = line_at(bytes, at);
        ++number;
        const std::string_view text = line.text(bytes);
        if (number == 1) in_section = is_comment(text) || names_new_file_entry(text);
        places.section.present = places.section.present || in_section;
        if (in_section && opens_block(text)) in_section = false;
        if (in_section) {
            places.section.last_line = number;
            if (number <= kHeaderLines) {
                // Unless both header lines are comments no entry gets a place: a file that begins
                // straight with an entry has its section present but the entries unset.
                header_in_place = header_in_place && is_comment(text);
            } else if (number - kHeaderLines <= layout::kNewFileEntries.size() && header_in_place) {
                const std::size_t k = number - kHeaderLines - 1;
                places.section.entries[k] =
                    entry_on(bytes, line, number, layout::kNewFileEntries[k].key);
            }
        } else if (!with_blocks) {
            break;
        } else if (opens_block(text)) {
            // A block whose lines the section kept as its own still opens at its CONF.
            if (!places.blocks.empty() && places.blocks.back().last_line >= number)
                places.blocks.back().whole = false;
            // The walk does not skip the lines block_at() read, so a CONF among them gets a block
            // of its own.
            places.blocks.push_back(block_at(bytes, before, line, number));
        }
        before = line;
        at = line.end;
    }
    places.lines = number;
    return places;
}

std::size_t append_point(std::string_view bytes) {
    const std::size_t last = bytes.find_last_not_of('\0');
    // "A\r\n" and two NULs give 3, just after the LF. Bytes that are empty, all NUL, without
    // trailing NULs, or with another byte than LF before them give their full size.
    if (last == std::string_view::npos || last + 1 == bytes.size() || bytes[last] != '\n')
        return bytes.size();
    return last + 1;
}

}  // namespace zuzidez
