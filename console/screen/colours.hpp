// The PC text-mode colours by name, and their places in the terminals' 16-colour (ANSI)
// order, which counts red, green, blue where the PC counts blue, green, red.
#pragma once

#include <array>

namespace console::colour {

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kLightGrey = 7;
constexpr int kLightBlue = 9;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI colour index (0 to 15) a terminal reports for a PC colour (0 to 15).
constexpr int ansi_index(int pc) {
    return kAnsiOfPc[static_cast<std::size_t>(pc & 7)] + (pc & 8);
}

}  // namespace console::colour
