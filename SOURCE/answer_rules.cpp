/*
 * Judges an answer by the kind its entry has, from an AnswerText that may hold only the first
 * bytes of a long answer. answer_problem gives nothing for an answer that fits, and otherwise the
 * wording of what was expected. It asks is_number before value, because value takes each kept byte
 * for a digit.
 */
#include "answer_rules.hpp"

#include <algorithm>

namespace zuzidez {

bool AnswerText::is_number() const {
    return length > 0 && std::all_of(kept.begin(), kept.end(), is_digit) && rest_is_digits;
}

std::uint32_t AnswerText::value() const {
    std::uint32_t v = 0;
    for (const char c : kept)
        v = std::min(kConferenceNumbers, v * 10 + static_cast<std::uint32_t>(c - '0'));
    const std::uint64_t rest = length - kept.size();
    // Each digit past the kept ones multiplies by ten: "12" kept of length 5 with rest_value 345
    // goes 120, 1200, 12000, then 12345. Stopping at 0 or at the cap spares a round for each byte
    // of a very long answer.
    for (std::uint64_t k = 0; k < rest && v != 0 && v < kConferenceNumbers; ++k)
        v = std::min(kConferenceNumbers, v * 10);
    return std::min(kConferenceNumbers, v + rest_value);
}

std::optional<std::string_view> answer_problem(layout::Answer kind, const AnswerText& a) {
    using layout::Answer;
    switch (kind) {
        case Answer::text:
            return std::nullopt;
        case Answer::yes_no: {
            const bool yes_or_no =
                a.length == 1 && std::string_view("YyNn").find(a.kept[0]) != std::string_view::npos;
            if (!yes_or_no) return "Y or N";
            return std::nullopt;
        }
        case Answer::whole_number:
            if (!a.is_number()) return "a whole number";
            return std::nullopt;
        case Answer::conference_number:
            if (!a.is_number() || a.value() >= kConferenceNumbers)
                return "a whole number from 0 to 65535";
            return std::nullopt;
        case Answer::letter:
            if (a.length != 1 || !is_letter(a.kept[0])) return "one letter";
            return std::nullopt;
        case Answer::tag_and_line: {
            // An empty answer passes. Any other needs three bytes or more, so "A,x" passes and
            // "A," does not.
            const bool tag = a.length > 2 && is_letter(a.kept[0]) && a.kept[1] == ',';
            if (a.length > 0 && !tag) return "a tag letter, a comma and the tagline";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace zuzidez
