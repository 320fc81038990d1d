// How a line of KOVA.CFG names its entry, as --check reads it and a change by name finds
// it: a key name of letters in any case and spacing, followed by "=".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "answer_rules.hpp"

namespace zuzidez {

// Key names are the same in any case.
inline bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if ((a[k] | 0x20) != (b[k] | 0x20)) return false;
    }
    return true;
}

// The key name of a line shaped as an entry: after any blanks, letters, then any blanks
// and "="; nothing for any other line, a comment among them.
inline std::optional<std::string_view> entry_name_of(std::string_view text) {
    if (!text.empty() && text[0] == ';') return std::nullopt;
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ')
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && is_letter(text[end]))
        ++end;
    std::size_t equals = end;
    while (equals < text.size() && text[equals] == ' ')
        ++equals;
    if (end == begin || equals == text.size() || text[equals] != '=') return std::nullopt;
    return text.substr(begin, end - begin);
}

// Whether the line is an entry named `name`, in any case and spacing.
inline bool is_entry_named(std::string_view text, std::string_view name) {
    const std::optional<std::string_view> found = entry_name_of(text);
    return found && same_name(*found, name);
}

}  // namespace zuzidez
