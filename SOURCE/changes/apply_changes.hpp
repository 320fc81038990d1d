// A change list made on KOVA.CFG's bytes in memory: every byte a change does not name
// stays as it was, line ends and damaged lines elsewhere included. A change KOVA could
// not take, or one whose entries are not where --check expects them, is refused, and
// then nothing is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "change_list.hpp"

namespace zuzidez {

struct Refused {
    std::string given;   // the option refused, as given
    std::string reason;  // why, worded
    // The lines whose --check findings say more; none when first_line is 0.
    std::uint64_t first_line = 0;
    std::uint64_t last_line = 0;
};

// What the changes made: the new bytes whole, or the old ones with one span replaced,
// which a long file need not be copied through the program for.
struct Made {
    std::optional<std::string> whole;
    std::size_t begin = 0;  // the span replaced, in the old bytes
    std::size_t end = 0;
    std::string replacement;
    std::size_t old_end = 0;  // where the old bytes kept end: a torn tail is cut off
    // Whether the new bytes are the old ones.
    bool changes_nothing(std::string_view old) const;
};

// `old` is KOVA.CFG's bytes, `exists` whether there was one. What the changes made, or
// the first change refused.
std::variant<Made, Refused> apply_changes(std::string_view old, bool exists,
                                          const ChangeList& list);

// The 25 lines entry 1 writes, every answer empty.
std::string empty_new_file();
// Every line end made CR LF, a last line without one given one; bytes 26 that end the
// file after its last line end stay as they are.
std::string with_crlf_line_ends(std::string_view bytes);
// The value as --list prints it: as stored, or quoted as --check quotes a text where a
// byte of it would break the line.
std::string listed_value(std::string_view value);

}  // namespace zuzidez
