// What KOVA.CFG holds, in one place: the two header lines of a new file, its entries in
// the order they stand in it, and the entries of a conference block, these taken from
// the dialogues' tables. The dialogues write it, the writer takes its header, and
// --check, a script's checks and the recall read it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "config_entry.hpp"
#include "dialogue_tables.hpp"

namespace zuzidez::layout {

// The two comment lines a new file opens with, each ended by LF.
inline constexpr std::string_view kNewFileHeader =
    "; KOVA.CFG File Created By: ZUZIDEZ V1.0\n"
    "; ZUZIDEZ V1.0 Copyright (C) The ZUZIDEZ developers. All rights reserved.\n";

// The entries of a dialogue's table, in its order.
template <typename Question, std::size_t N>
constexpr std::array<Entry, N> entries_of(const std::array<Question, N>& questions) {
    std::array<Entry, N> entries{};
    for (std::size_t k = 0; k < N; ++k)
        entries[k] = questions[k].entry;
    return entries;
}

inline constexpr std::array<Entry, kNewFileQuestions.size()> kNewFileEntries =
    entries_of(kNewFileQuestions);
// A block opens with an empty line, then these.
inline constexpr std::array<Entry, kConferenceQuestions.size()> kConferenceEntries =
    entries_of(kConferenceQuestions);

}  // namespace zuzidez::layout
