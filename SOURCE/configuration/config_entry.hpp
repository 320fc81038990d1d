// One entry of KOVA.CFG as a dialogue writes it and --check reads it: its key text, the
// kind of answer KOVA takes there, and whether no two conference blocks may share it.
#pragma once

#include <cstddef>
#include <string_view>

namespace zuzidez::layout {

// What an answer must look like for KOVA to take it.
enum class Answer { text, yes_no, whole_number, conference_number, letter, tag_and_line };
// Answers that must differ from one conference block to the next: the conference number
// alone. A tag letter names one of the six taglines, which many conferences share.
enum class Unique { no, conference };

struct Entry {
    std::string_view key;  // the key text: key name, blanks, "= "
    Answer answer = Answer::text;
    Unique unique = Unique::no;
};

// The name in a key text, as messages name the entry: "NEXTMSG" of "  NEXTMSG = ".
constexpr std::string_view key_name(std::string_view key) {
    const std::size_t begin = key.find_first_not_of(' ');
    const std::size_t end = key.find_first_of(" =", begin);
    return key.substr(begin, end - begin);
}

}  // namespace zuzidez::layout
