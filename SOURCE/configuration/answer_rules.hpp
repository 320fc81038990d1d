// What an answer must look like for KOVA to take it, by the kind its entry has in the
// file's layout: one rule for each kind, which --check applies to a file's lines and a
// script's run to each answer as it is read.
#pragma once

#include <algorithm>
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

// Whether every byte of `text` is a digit, and their value held at kConferenceNumbers:
// one pass, for a batch asks it of most of its answers.
struct Digits {
    bool all = true;
    std::uint32_t value = 0;
};
inline Digits digits_of(std::string_view text) {
    Digits d;
    for (const char c : text) {
        if (!is_digit(c)) return {false, 0};
        d.value = std::min(kConferenceNumbers, d.value * 10 + static_cast<std::uint32_t>(c - '0'));
    }
    return d;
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
    bool is_number() const { return length > 0 && digits_of(kept).all && rest_is_digits; }
    // Held at kConferenceNumbers.
    std::uint32_t value() const { return value_after(digits_of(kept).value); }
    // The whole answer's value, where its kept bytes are worth `kept_value`.
    std::uint32_t value_after(std::uint32_t kept_value) const {
        std::uint32_t v = kept_value;
        const std::uint64_t rest = length - kept.size();
        for (std::uint64_t k = 0; k < rest && v != 0 && v < kConferenceNumbers; ++k)
            v = std::min(kConferenceNumbers, v * 10);
        return std::min(kConferenceNumbers, v + rest_value);
    }
};

// The conference number the answer gives, when it is one KOVA takes: digits alone,
// from 0 to 65535.
inline std::optional<std::uint32_t> conference_number_in(const AnswerText& a) {
    const Digits d = digits_of(a.kept);
    if (a.length == 0 || !d.all || !a.rest_is_digits) return std::nullopt;
    const std::uint32_t number = a.value_after(d.value);
    if (number >= kConferenceNumbers) return std::nullopt;
    return number;
}

// What the answer should have been, in the words a finding uses ("a whole number"),
// when it is not that. Inline: a script's batch asks it of every answer.
inline std::optional<std::string_view> answer_problem(layout::Answer kind, const AnswerText& a) {
    using layout::Answer;
    switch (kind) {
        case Answer::text:
            return std::nullopt;
        case Answer::yes_no: {
            const char c = a.length == 1 ? static_cast<char>(a.kept[0] | 0x20) : '\0';
            if (c != 'y' && c != 'n') return "Y or N";
            return std::nullopt;
        }
        case Answer::whole_number:
            if (!a.is_number()) return "a whole number";
            return std::nullopt;
        case Answer::conference_number:
            if (!conference_number_in(a)) return "a whole number from 0 to 65535";
            return std::nullopt;
        case Answer::letter:
            if (a.length != 1 || !is_letter(a.kept[0])) return "one letter";
            return std::nullopt;
        case Answer::tag_and_line: {
            const bool tag = a.length > 2 && is_letter(a.kept[0]) && a.kept[1] == ',';
            if (a.length > 0 && !tag) return "a tag letter, a comma and the tagline";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace zuzidez
