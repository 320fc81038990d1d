// The changes a command line asks of KOVA.CFG, by the names of its entries: the names
// are the dialogues' key names (the new file's tag pairs numbered IMPORTTAG1 ...
// EXPORTTAG6, a conference's entry its number and name, 41.HUBNUM), so a change names
// what --list prints and --get reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SOURCE/configuration/config_layout.hpp"

namespace zuzidez {

struct EntryName {
    bool of_conference = false;
    std::size_t index = 0;         // its row in its dialogue's table
    std::uint32_t conference = 0;  // the conference's number, for one of its entries
};

// The entry `name` names, in any case: "APPEND", "IMPORTTAG1", "41.HUBNUM".
std::optional<EntryName> entry_named(std::string_view name);
// As --list prints it and a message names it.
std::string name_of(const EntryName& entry);
// The new file's entry at `index` of its table, as --list prints it: "IMPORTTAG1".
std::string_view new_file_entry_name(std::size_t index);

struct Change {
    enum class Kind { set, add_conference, remove_conference };
    Kind kind = Kind::set;
    std::string given;  // the option as given, as a message names it: "--set APPEND=Yes"
    EntryName entry;    // of a set
    std::string value;  // of a set
    // Of an added conference, in the dialogue's order.
    std::array<std::string, layout::kConferenceEntries.size()> answers{};
    std::uint32_t conference = 0;  // of a removal
};

// Made together, in one replacement: a new file first where one is asked for, then the
// line ends mended, then each change in the order given.
struct ChangeList {
    bool new_file = false;       // --new
    bool fix_line_ends = false;  // --fix-line-ends
    std::vector<Change> changes;
    // --restore, which is made alone: KOVA.BAK back in KOVA.CFG's place.
    bool restore = false;
    bool empty() const { return !new_file && !fix_line_ends && changes.empty() && !restore; }
};

// Each reads its option's argument into `list`; a usage error, worded, when it cannot.
std::optional<std::string> read_set(std::string_view argument, ChangeList& list);
std::optional<std::string> read_added_conference(std::string_view argument, ChangeList& list);
std::optional<std::string> read_removed_conference(std::string_view argument, ChangeList& list);

}  // namespace zuzidez
