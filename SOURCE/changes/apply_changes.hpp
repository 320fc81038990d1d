// A change list made on KOVA.CFG's bytes in memory: every byte a change does not name
// stays as it was, line ends and damaged lines elsewhere included. A change KOVA could
// not take, or one whose entries are not where --check expects them, is refused, and
// then nothing is made.
#pragma once

#include <cstdint>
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

// `old` is KOVA.CFG's bytes, `exists` whether there was one. The new bytes, or the
// first change refused.
std::variant<std::string, Refused> apply_changes(std::string_view old, bool exists,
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
