// How a terminal in canonical mode echoes a typed line, so the screen model can hold
// what the operator sees.
#pragma once

#include <string>
#include <string_view>

#include "terminal_profile.hpp"

namespace console {

struct EchoText {
    std::u32string glyphs;  // one a cell, with U'\t' for a tab
    // False where the terminal may have drawn something the glyphs do not say (a wide
    // character, an invalid byte): the rows are then painted again from the model.
    bool exact = true;
};

// The glyphs the terminal shows for `typed`, read in the locale's character set.
// Control bytes show as ^X when the terminal echoes them so.
EchoText echo_text(std::string_view typed, Charset charset, bool control_as_caret);

void append_utf8(std::string& out, char32_t glyph);

}  // namespace console
