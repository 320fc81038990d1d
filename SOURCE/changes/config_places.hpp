// Where a KOVA.CFG held whole in memory keeps its entries, for a change by name: its
// lines, cut as --check cuts them, the new-file section's entries on the lines the
// dialogue writes them, and each conference block with its six lines. An entry is in its
// place when its line begins with its very key text where the layout puts it; any other
// line is left to --check to name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "SOURCE/checker/config_lines.hpp"  // Ending
#include "SOURCE/configuration/config_layout.hpp"

namespace zuzidez {

struct TextLine {
    std::size_t begin = 0;     // of its text
    std::size_t text_end = 0;  // where its line end begins
    std::size_t end = 0;       // after its line end
    Ending ending = Ending::none;
    std::string_view text(std::string_view bytes) const {
        return bytes.substr(begin, text_end - begin);
    }
};

// The line that begins at `at`: a line end is CR LF, CR CR LF, LF or CR alone.
TextLine line_at(std::string_view bytes, std::size_t at);

// An entry on its line: its answer is the bytes from `value_begin` to the line end.
struct EntryPlace {
    std::uint64_t line = 0;  // its number, from 1
    std::size_t value_begin = 0;
    std::size_t value_end = 0;
    std::string_view value(std::string_view bytes) const {
        return bytes.substr(value_begin, value_end - value_begin);
    }
};

// The section a new file opens with: two header lines, then the entries on the lines
// after them, in the dialogue's order.
struct SectionPlaces {
    bool present = false;  // the file opens with a comment or a new-file entry
    std::uint64_t last_line = 0;
    std::array<std::optional<EntryPlace>, layout::kNewFileEntries.size()> entries{};
};

// A block: the empty line, CONF and the four after it.
struct BlockPlace {
    std::uint64_t first_line = 0;  // its empty line's, or CONF's where that is missing
    std::uint64_t conf_line = 0;
    std::uint64_t last_line = 0;
    std::size_t begin = 0;  // of the bytes a removal takes: its empty line on
    std::size_t end = 0;
    std::optional<std::uint32_t> number;  // CONF's answer, when it is one KOVA takes
    // Its six lines each where entry 2 writes it: only such a block is changed.
    bool whole = false;
    std::array<EntryPlace, layout::kConferenceEntries.size()> entries{};
};

struct Places {
    SectionPlaces section;
    std::vector<BlockPlace> blocks;  // in the file's order
    std::uint64_t lines = 0;         // of the file; counted only where blocks are sought
};

// The places in `bytes`; the blocks only `with_blocks`, so a change of the new-file
// section reads no further than it.
Places places_of(std::string_view bytes, bool with_blocks);

// The bytes where a block appended as entry 2 writes it begins: the end of `bytes`, after
// any NUL bytes a cut append left past the last line end.
std::size_t append_point(std::string_view bytes);

}  // namespace zuzidez
