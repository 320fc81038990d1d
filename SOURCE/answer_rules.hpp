// What an answer must look like for KOVA to take it, by the kind its entry has in the
// file's layout: one rule for each kind, which --check applies to a file's lines and a
// script's run to each answer as it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config_layout.hpp"

namespace zuzidez {

// A QWK packet carries a conference number in 16 bits.
inline constexpr std::uint32_t kConferenceNumbers = 65536;

inline bool is_letter(char c) {
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'z';
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An answer as far as it is held: its first bytes, its whole length, and of the bytes
// past the first ones whether all are digits and their value (held at
// kConferenceNumbers). An answer held whole has no such rest.
struct AnswerText {
    std::string_view kept;
    std::uint64_t length = 0;
    bool rest_is_digits = true;
    std::uint32_t rest_value = 0;

    static AnswerText whole(std::string_view answer) { return {answer, answer.size()}; }
    bool is_number() const;
    // Held at kConferenceNumbers.
    std::uint32_t value() const;
};

// What the answer should have been, in the words a finding uses ("a whole number"),
// when it is not that.
std::optional<std::string_view> answer_problem(layout::Answer kind, const AnswerText& answer);

}  // namespace zuzidez
