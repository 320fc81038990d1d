// zuzidez --check: reads a KOVA.CFG once, front to back, and says line by line where it
// departs from the file the dialogues write, in the form compilers use. It writes
// nothing, and its memory does not grow with the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "config_lines.hpp"  // ReadBlock

namespace zuzidez {

// Checks the bytes `read` delivers, calling them `name` in what it prints: one line per
// finding ("NAME:LINE: message") and a summary line to `out`; a failure to read or to
// write them to `errors`. Returns the exit status: 0 when nothing was found, 1 when
// something was, 2 when the bytes could not be read or the findings not written.
int check_config(std::string_view name, const ReadBlock& read, std::FILE* out, std::FILE* errors);

// The same for the file at `path`, named as given.
int check_config_file(const std::string& path, std::FILE* out, std::FILE* errors);

// How many conference blocks the regular file at `path` holds, by the lines that open
// them; nothing when it is no regular file or cannot be read.
std::optional<std::uint64_t> conferences_in(const char* path);

// The same for standard input, named as GNU tools name it.
inline constexpr std::string_view kStandardInputName = "standard input";
int check_standard_input(std::FILE* out, std::FILE* errors);

}  // namespace zuzidez
