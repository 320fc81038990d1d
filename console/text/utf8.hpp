// Typed text as characters: UTF-8 decoded one character at a time, and how many
// terminal columns each takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// The replacement character a byte that starts no valid UTF-8 character shows as.
constexpr char32_t kReplacement = U'\uFFFD';

struct Decoded {
    char32_t glyph = kReplacement;  // kReplacement for an invalid byte
    std::size_t length = 1;         // bytes taken: an invalid byte is one on its own
    bool valid = false;
};

// The character at the front of `in` (not empty).
Decoded decode_utf8(std::string_view in);

// Whether `in` could still become a valid character with more bytes: a sequence cut
// at the end of a read.
bool incomplete_utf8(std::string_view in);

void append_utf8(std::string& out, char32_t glyph);

// Columns every terminal gives a character: 0 for a combining mark, 2 for the wide
// East Asian characters, 1 for the rest of what terminals agree on; -1 for a character
// terminals draw in widths of their own (or not at all), which is shown as U+FFFD.
int columns_of(char32_t glyph);

// Letters and numbers of every script, which words are made of; punctuation, symbols
// and blanks of any script part them.
bool is_word_character(char32_t glyph);

}  // namespace console
