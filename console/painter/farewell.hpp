// The size a farewell never exceeds: the painter makes none longer, so a terminal can
// keep one where a signal handler sends it without allocating.
#pragma once

#include <cstddef>

namespace console {

inline constexpr std::size_t kLongestFarewell = 8192;

}  // namespace console
